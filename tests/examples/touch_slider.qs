# TSI0 scans both of the slider's electrodes every 20 ms; a finger's
# position is printed as the CH10 electrode's share of the two counts'
# rise above their untouched baselines (40 counts x 16 scans x 4 periods).
wait "TSI example: the touch slider on TSI0_CH9 and TSI0_CH10\r\n"
wait "baselines 2560 and 2560\r\n"
# Nothing printed while untouched.
delay 200ms
expect-output ""
# Seen within one 20 ms period, the line sent in under 2 ms.
touch 30
delay 22ms
expect-output "touched at 30%\r\n"
# The same position again prints nothing.
delay 200ms
expect-output ""
touch 0
wait "touched at 0%\r\n"
touch 100
wait "touched at 100%\r\n"
touch 67
wait "touched at 67%\r\n"
touch 50
wait "touched at 50%\r\n"
touch off
wait "released\r\n"
# A new touch after a release.
touch 12
wait "touched at 12%\r\n"
touch off
wait "released\r\n"
delay 200ms
expect-output ""
