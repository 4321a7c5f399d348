# A board whose flash starts erased: run 1. Erase, the Read 1s Section
# check (MGSTAT0 clear: all ones), the run number programmed and read back,
# the check again (MGSTAT0 set: a bit is 0 now), and ACCERR for Program
# Longword at an address that is not a multiple of 4.
wait "FTFA example: erase and program the sector at 0x0003FC00\r\n"
wait "0x0003FC00 holds FFFFFFFF: erased, run 1\r\n"
wait "erase sector: FSTAT 80\r\nread 1s section: FSTAT 80\r\n"
wait "program longword 00000001: FSTAT 80, reads 00000001\r\nread 1s section: FSTAT 81 MGSTAT0\r\n"
wait "program longword at 0x0003FC06: FSTAT A0 ACCERR\r\ndone\r\n"
delay 100ms
expect-output ""
