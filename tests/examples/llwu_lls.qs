# LPTMR0 wakes the chip from LLS through the LLWU (module M0) every 2000
# LPO cycles, and LLWU_F3 names it: a line every 2 s after the banner (the
# first period has one LPO cycle more, the timer's synchronisation as it is
# enabled), within a window of 5 ms, then 4 ms (a line takes 2.3 ms), and
# nothing between.
# example_llwu_lls_stats checks that the chip spends the time in LLS.
wait "LLWU example: LLS, woken through the LLWU by LPTMR0 every 2 s\r\n"
delay 1999ms
expect-output ""
delay 5ms
expect-output "woke 1: LLWU M0 (LPTMR0)\r\n"
delay 1996ms
expect-output ""
delay 4ms
expect-output "woke 2: LLWU M0 (LPTMR0)\r\n"
