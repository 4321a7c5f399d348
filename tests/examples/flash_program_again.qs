# The second run on the same --flash-image finds the first run's number.
wait "FTFA example: erase and program the sector at 0x0003FC00\r\n"
wait "0x0003FC00 holds 00000001: kept from the last run, run 2\r\n"
wait "erase sector: FSTAT 80\r\nread 1s section: FSTAT 80\r\n"
wait "program longword 00000002: FSTAT 80, reads 00000002\r\nread 1s section: FSTAT 81 MGSTAT0\r\n"
wait "program longword at 0x0003FC06: FSTAT A0 ACCERR\r\ndone\r\n"
