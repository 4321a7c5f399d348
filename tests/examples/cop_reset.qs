# Three services 500 ms apart, then none: the COP resets the chip 1.024 s
# (2^10 LPO cycles) after the last one, and the firmware finds the cause in
# RCM_SRS0. After that reset it services the COP and no reset comes again.
# The last service comes just before "serviced 3", 5.8 ms of text before
# the end of "no more servicing"; the start-up after the reset takes 1.2 ms.
wait "COP example: the watchdog on the LPO, 1.024 s\r\nreset cause: power-on\r\n"
delay 495ms
expect-output ""
delay 10ms
expect-output "serviced 1\r\n"
wait "serviced 2\r\nserviced 3\r\n"
wait "no more servicing: the COP resets the chip in 1.024 s\r\n"
delay 1018ms
expect-output ""
delay 11ms
expect-output "COP example: the watchdog on the LPO, 1.024 s\r\nreset cause: COP\r\nservicing the COP from now on\r\n"
delay 3s
expect-output ""
