# LPTMR0 starts once the banner is out and wakes the chip every 1000 LPO
# cycles (1 s): each line comes 1000 ms after the one before, within a
# window of 3 ms (a line takes 0.7 ms; before it, the PLL stopped in VLPS
# locks again in 0.42 ms). The first comes one LPO cycle later (the timer's
# synchronisation as it is enabled), hence its window of 4 ms. Between the
# wakes nothing is printed: the chip is in VLPS (example_lptmr_vlps_stats
# checks the time spent there).
wait "LPTMR example: VLPS, woken by LPTMR0 on the 1 kHz LPO every second\r\n"
delay 999ms
expect-output ""
delay 4ms
expect-output "woke 1\r\n"
delay 997ms
expect-output ""
delay 3ms
expect-output "woke 2\r\n"
delay 997ms
expect-output ""
delay 3ms
expect-output "woke 3\r\n"
