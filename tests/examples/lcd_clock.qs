# The clock starts at 00:00 with the colon lit, counts a second every
# 1000 ticks of SysTick, darkens the colon for the second half of each
# second and reports each new second on the console.
wait "SLCD example: a mm:ss clock on the LCD, the colon blinking each second\r\n"
wait "00:00\r\n"
expect-lcd "00:00"
delay 450ms
expect-lcd "00:00"
delay 100ms
expect-lcd "0000"
expect-output ""
wait "00:01\r\n"
expect-lcd "00:01"
# The LCD changes first, the line follows within a millisecond.
delay 1s
expect-lcd "00:02"
wait "00:02\r\n"
delay 1s
expect-lcd "00:03"
wait "00:03\r\n"
# The tick starts about 8 ms after power-on, so second 59 begins at about
# 59.008 s and minute 1 at about 60.008 s.
wait "00:59\r\n"
at 59.75s
expect-lcd "0059"
at 60.25s
expect-lcd "01:00"
expect-output "01:00\r\n"
at 60.75s
expect-lcd "0100"
at 70.25s
expect-lcd "01:10"
