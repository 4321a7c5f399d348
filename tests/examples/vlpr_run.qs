# VLPR on the fast IRC in BLPI: the console's UART0 on MCGIRCLK (117647
# baud, which the terminal at 115200 reads), the core clock measured at
# 4 MHz, four LPTMR0 ticks 500 ms apart with the core in VLPW between them,
# then RUN and PEE again.
# example_vlpr_run_stats checks that the chip spends the time in VLPW.
wait "VLPR example: BLPI on the 4 MHz IRC, then very-low-power run\r\n"
wait "VLPR (PMSTAT 04): core 4.00 MHz\r\n"
wait "tick 1 in VLPR (PMSTAT 04)\r\n"
# A tick every 500 ms, nothing between: the wait ended as the line's last
# byte came, 2.4 ms after its tick.
delay 496ms
expect-output ""
delay 5ms
expect-output "tick 2 in VLPR (PMSTAT 04)\r\n"
delay 495ms
expect-output ""
delay 5ms
expect-output "tick 3 in VLPR (PMSTAT 04)\r\n"
wait "tick 4 in VLPR (PMSTAT 04)\r\n"
wait "RUN (PMSTAT 01): core 48.00 MHz\r\n"
wait "done\r\n"
