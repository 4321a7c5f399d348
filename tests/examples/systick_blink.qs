# The green LED toggles every 500 ms of SysTick's 1 ms tick, and each
# change is reported with the tick count it happened at.
wait "SysTick example: the green LED toggles every 500 ms\r\n"
expect-leds green=off
wait "green on at 500 ms\r\n"
expect-leds green=on
wait "green off at 1000 ms\r\n"
expect-leds green=off
# Nothing happens between the toggles: the report above took about 2 ms
# at 115200 baud, and 495 ms later the LED is still off.
delay 495ms
expect-output ""
expect-leds green=off
wait "green on at 1500 ms\r\n"
expect-leds green=on
