# TIF is set after power-on, so the firmware sets the time to 0; the RTC
# then counts RTC_CLKIN's 32.768 kHz: a line each second, nothing between,
# and at 5 s the alarm too.
wait "RTC example: seconds from RTC_CLKIN, the alarm at 5 s\r\ntime invalid after power-on: set to 0\r\n"
delay 999ms
expect-output ""
delay 2ms
expect-output "1 s\r\n"
delay 998ms
expect-output ""
delay 2ms
expect-output "2 s\r\n"
wait "4 s\r\n"
delay 998ms
expect-output ""
delay 3ms
expect-output "5 s\r\nalarm\r\n"
# The alarm rings once.
delay 998ms
expect-output ""
delay 2ms
expect-output "6 s\r\n"
