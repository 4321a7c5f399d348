# SW1's falling edge counts one, SW3's sets the count back to 0; the count
# is shown right-aligned on the LCD, leading zeros dark, and printed.
wait "PORT interrupt example: SW1 counts up, SW3 resets the count\r\n"
wait "count 0\r\n"
expect-lcd "   0"
# A press at once after the start counts: SW1 was released before it.
press SW1
wait "count 1\r\n"
expect-lcd "   1"
# Held, the button makes no more edges; released, it makes a rising one,
# which the falling-edge interrupt ignores.
delay 200ms
release SW1
delay 100ms
expect-output ""
expect-lcd "   1"
press SW1
wait "count 2\r\n"
release SW1
delay 100ms
# A press that bounces: its falling edges 1 ms apart count once.
press SW1
delay 1ms
release SW1
delay 1ms
press SW1
delay 1ms
release SW1
delay 1ms
press SW1
delay 100ms
expect-output "count 3\r\n"
expect-lcd "   3"
# A release that bounces: the falling edge 2 ms after SW1 let go is no press.
release SW1
delay 2ms
press SW1
delay 2ms
release SW1
delay 100ms
expect-output ""
expect-lcd "   3"
# A press 20 ms after the last release is still within the quiet time...
press SW1
delay 10ms
release SW1
delay 20ms
press SW1
delay 10ms
release SW1
delay 100ms
expect-output "count 4\r\n"
# ...one 40 ms after it counts.
press SW1
delay 10ms
release SW1
delay 40ms
press SW1
delay 10ms
release SW1
delay 100ms
expect-output "count 5\r\n"
"count 6\r\n"
expect-lcd "   6"
# SW3 clears the count, and counting starts again from 0.
press SW3
wait "count 0\r\n"
expect-lcd "   0"
release SW3
delay 100ms
press SW1
wait "count 1\r\n"
release SW1
delay 100ms
# Both pressed in the same instant: one interrupt sees both flags, and SW3 wins.
press SW1
press SW3
wait "count 0\r\n"
expect-lcd "   0"
release SW1
release SW3
delay 100ms
expect-output ""
