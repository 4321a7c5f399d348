# The kernel's tick starts 7.3 ms after power-on (the clocks, then the
# banner's 84 bytes at 115200 baud): its tick N comes at 7.3 ms + N ms.
# Each line is due 3 ms after its tick at the latest (a line takes under
# 1 ms) and nothing comes before it.
wait "RTOS example: tasks A (300 ms), B (500 ms, green LED), a producer and a consumer\r\n"
expect-leds green=off
at 0.306s
expect-output ""
at 0.310s
expect-output "A tick 1\r\n"
at 0.506s
expect-output ""
expect-leds green=off
at 0.510s
expect-output "B tick 1\r\n"
expect-leds green=on
at 0.606s
expect-output ""
at 0.610s
expect-output "A tick 2\r\n"
at 0.910s
expect-output "A tick 3\r\n"
# At 1 s B and the producer wake together: B's line, then the burst of
# three through the queue of two, the third sent once the consumer has
# taken the first; the console's mutex keeps every line whole.
at 1.006s
expect-output ""
expect-leds green=on
at 1.016s
expect-output "B tick 2\r\n"
              "got 1\r\n"
              "got 2\r\n"
              "got 3\r\n"
expect-leds green=off
delay 190ms
expect-output ""
at 1.210s
expect-output "A tick 4\r\n"
# A and B woken by the same tick run in the order they were created.
at 1.506s
expect-output ""
at 1.512s
expect-output "A tick 5\r\n"
              "B tick 3\r\n"
expect-leds green=on
wait "A tick 6\r\n"
wait "B tick 4\r\n"
expect-leds green=off
wait "got 4\r\n"
     "got 5\r\n"
     "got 6\r\n"
wait "A tick 7\r\n"
wait "A tick 8\r\n"
wait "B tick 5\r\n"
expect-leds green=on
wait "A tick 9\r\n"
# The last burst: when B's line ends, the producer (created before the
# consumer) takes the console first and ends; the consumer prints on.
at 3.006s
expect-output ""
at 3.020s
expect-output "A tick 10\r\n"
              "B tick 6\r\n"
              "producer done\r\n"
              "got 7\r\n"
              "got 8\r\n"
              "got 9\r\n"
expect-leds green=off
# The producer's task has ended; the others run on, and no number comes.
at 4.006s
expect-output "A tick 11\r\n"
              "B tick 7\r\n"
              "A tick 12\r\n"
              "A tick 13\r\n"
expect-leds green=on
at 4.010s
expect-output "B tick 8\r\n"
expect-leds green=off
