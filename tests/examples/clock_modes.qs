# The MCG from PEE down to FEI and back, the core clock measured in each
# mode over one 10 ms period of LPTMR0 on the 1 kHz LPO: PLL 96 MHz / 2,
# the 8 MHz crystal, the fast IRC's 4 MHz, the FLL at 640 x 32.768 kHz on
# the slow IRC and at 640 x 8 MHz / 256 on the crystal. The results come
# once the console's clock, the PLL, runs again.
wait "MCG example: the core clock in each mode, measured against LPTMR0 on the LPO\r\n"
# Two LPTMR0 periods per mode, eleven modes: nothing for 200 ms.
delay 200ms
expect-output ""
wait "PEE  core 48.00 MHz\r\n"
wait "PBE  core  8.00 MHz\r\n"
wait "FBE  core  8.00 MHz\r\n"
wait "FBI  core  4.00 MHz\r\n"
wait "BLPI core  4.00 MHz\r\n"
wait "FBI  core  4.00 MHz\r\n"
wait "FEI  core 20.97 MHz\r\n"
wait "FEE  core 20.00 MHz\r\n"
wait "FBE  core  8.00 MHz\r\n"
wait "PBE  core  8.00 MHz\r\n"
wait "PEE  core 48.00 MHz\r\n"
wait "done\r\n"
# Back in PEE after the 220 ms of the eleven measurements.
at 300ms
expect-output ""
