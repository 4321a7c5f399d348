# The clock starts at 00:00 with the colon lit, counts a second every
# 1000 ticks of SysTick, darkens the colon for the second half of each
# second and reports each new second on the console.
wait "SLCD example: a mm:ss clock on the LCD, the colon blinking each second\r\n"
"SW1 stops and starts it, SW3 sets it to 00:00\r\n"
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

# SW1 stops the clock once it has been held 20 ms; the colon stays lit.
delay 100ms
press SW1
wait "stopped at 01:10\r\n"
release SW1
expect-lcd "01:10"
delay 2s
expect-lcd "01:10"
expect-output ""
# Again, and it goes on from the same instant of its second: it stopped
# about 360 ms into second 70, so the colon darkens about 140 ms after the
# start and the next second comes about 640 ms after it.
press SW1
wait "started at 01:10\r\n"
release SW1
delay 100ms
expect-lcd "01:10"
delay 200ms
expect-lcd "0110"
delay 300ms
expect-lcd "0110"
wait "01:11\r\n"
expect-lcd "01:11"
# A press that bounces toggles once: contacts closing 5 ms, open 2 ms,
# then closed for good; and a release that bounces, closing again for
# 5 ms, makes no second press.
press SW1
delay 5ms
release SW1
delay 2ms
press SW1
wait "stopped at 01:11\r\n"
delay 100ms
release SW1
delay 3ms
press SW1
delay 5ms
release SW1
delay 2s
expect-output ""
expect-lcd "01:11"
# SW3 sets the stopped clock to 00:00, and it stays stopped.
press SW3
wait "00:00\r\n"
expect-lcd "00:00"
release SW3
delay 2s
expect-output ""
expect-lcd "00:00"
press SW1
wait "started at 00:00\r\n"
release SW1
wait "00:01\r\n"
expect-lcd "00:01"
# SW3 on a running clock: it goes on from 00:00.
press SW3
wait "00:00\r\n"
release SW3
wait "00:01\r\n"
expect-output ""
