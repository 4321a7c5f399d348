# The duty steps every 500 TPM0 periods of 1 ms: each line comes 500 ms
# after the one before it (a line takes about 2 ms at 115200 baud), and
# nothing in between. 100 ms into each step the LEDs show its duty as
# their brightness (on and off: fully lit and dark).
wait "TPM example: red and green LEDs at 1 kHz PWM, the duty stepping every 500 ms\r\n"
wait "red 0 %, green 100 %\r\n"
delay 100ms
expect-leds red=off green=on
delay 396ms
expect-output ""
delay 4ms
expect-output "red 25 %, green 75 %\r\n"
delay 100ms
expect-leds red=25% green=75%
delay 396ms
expect-output ""
delay 4ms
expect-output "red 50 %, green 50 %\r\n"
delay 100ms
expect-leds red=50% green=50%
delay 396ms
expect-output ""
delay 4ms
expect-output "red 75 %, green 25 %\r\n"
delay 100ms
expect-leds red=75% green=25%
delay 396ms
expect-output ""
delay 4ms
expect-output "red 100 %, green 0 %\r\n"
delay 100ms
expect-leds red=on green=off
delay 396ms
expect-output ""
delay 4ms
# And round again.
expect-output "red 0 %, green 100 %\r\n"
delay 100ms
expect-leds red=off green=on
