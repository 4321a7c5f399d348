# DAC0's output on PTE30 read back by ADC0 (SE23, 12-bit: Vout = 3.3 V x
# (code + 1) / 4096, so the reading is the code plus one, held at 4095) and
# compared by CMP0 with its 6-bit DAC's 1650 mV.
wait "DAC example: DAC0 on PTE30 read by ADC0_SE23, compared by CMP0 with 1650 mV\r\n"
wait "DAC    0: ADC0    1,    1 mV, below\r\n"
wait "DAC 1023: ADC0 1024,  825 mV, below\r\n"
# At exactly the threshold the comparator's plus input is not above it;
# one code more is.
wait "DAC 2047: ADC0 2048, 1650 mV, below\r\n"
wait "DAC 2048: ADC0 2049, 1651 mV, above\r\n"
wait "DAC 3071: ADC0 3072, 2475 mV, above\r\n"
wait "DAC 4095: ADC0 4095, 3299 mV, above\r\n"
wait "done\r\n"
delay 100ms
expect-output ""
