# Channel 1 counts 1000 of channel 0's 1 ms periods: a line every 1000 ms
# after the banner, within a window of 3 ms (a line takes under 2 ms), and
# the red LED toggled by the same interrupt.
wait "PIT example: channel 1 chained to channel 0's 1 ms, an interrupt every second\r\n"
expect-leds red=off
delay 999ms
expect-output ""
delay 3ms
expect-output "1 second, red on\r\n"
expect-leds red=on
delay 997ms
expect-output ""
expect-leds red=on
delay 3ms
expect-output "2 seconds, red off\r\n"
expect-leds red=off
delay 997ms
expect-output ""
delay 3ms
expect-output "3 seconds, red on\r\n"
expect-leds red=on
