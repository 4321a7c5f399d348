/* TPM0 channels 2 and 5 make edge-aligned PWMs on PTE29 (the red LED, ALT3)
 * and PTD5 (the green LED, ALT4) at 48 MHz: tpm_clock picks the clock set-up first, 0 for FEI with the FLL at
 * 1464 x 32.768 kHz (DMX32, mid range) or 1 for PEE (8 MHz crystal, PLL 96
 * MHz, core 48 MHz, TPM from MCGPLLCLK/2). Then MOD = tpm_mod, C2V = tpm_cnv,
 * C5V = tpm_cnv_green (high-true pulses), TOIE on: the TPM0 handler clears TOF and counts in
 * `overflows`; the main loop sleeps in WFI, or with tpm_busy = 1 keeps the core running (a count
 * in r0), so that the TPM's events fall inside blocks of instructions. Built with PWM_FIXED
 * (pwm.elf), it sets them itself: PEE, MOD = 47999, C2V = 24000, C5V = 36000, asleep: the red
 * LED lit 50 % and the green one 25 % of each 1 ms period. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "clocks.inc"

        .section .noinit, "aw", %nobits
        .align 2
        .global tpm_clock, tpm_mod, tpm_cnv, tpm_cnv_green, tpm_busy
tpm_clock: .space 4
tpm_busy:  .space 4
tpm_mod:   .space 4
tpm_cnv:   .space 4
tpm_cnv_green: .space 4

        .bss
        .align 2
        .global overflows
overflows: .space 4

        .text
        .thumb_func
        .global image_main
image_main:
#if PWM_FIXED
        ldr r0, =tpm_clock
        movs r1, #1
        str r1, [r0]
        ldr r0, =tpm_mod
        ldr r1, =47999
        str r1, [r0]
        ldr r0, =tpm_cnv
        ldr r1, =24000
        str r1, [r0]
        ldr r0, =tpm_cnv_green
        ldr r1, =36000
        str r1, [r0]
        ldr r0, =tpm_busy
        movs r1, #0
        str r1, [r0]
#endif
        ldr r0, =tpm_clock
        ldr r0, [r0]
        cmp r0, #0
        bne 1f
        bl fei_48mhz
        b 2f
1:      bl pee_48mhz
2:      set_bits SIM_SCGC5, SCGC5_PORTD | SCGC5_PORTE
        set_bits SIM_SCGC6, SCGC6_TPM0
        ldr r0, =PORTE_PCR29
        ldr r1, =0x300          /* MUX = 3: TPM0_CH2 */
        str r1, [r0]
        ldr r0, =PORTD_PCR5
        ldr r1, =0x400          /* MUX = 4: TPM0_CH5 */
        str r1, [r0]
        ldr r3, =TPM0_BASE
        ldr r1, =tpm_mod
        ldr r1, [r1]
        str r1, [r3, #TPM_MOD]
        movs r1, #0x28          /* MSB, ELSB: edge-aligned, high-true */
        str r1, [r3, #TPM_C2SC]
        ldr r1, =tpm_cnv
        ldr r1, [r1]
        str r1, [r3, #TPM_C2V]
        movs r1, #0x28
        str r1, [r3, #TPM_C5SC]
        ldr r1, =tpm_cnv_green
        ldr r1, [r1]
        str r1, [r3, #TPM_C5V]
        movs r1, #0x48          /* TOIE, CMOD = 01, PS = 0 */
        str r1, [r3, #TPM_SC]
        ldr r0, =NVIC_ISER
        ldr r1, =1 << IRQ_TPM0
        str r1, [r0]
        ldr r0, =tpm_busy
        ldr r0, [r0]
        cmp r0, #1
        beq busy_loop
        .global sleep_loop
sleep_loop:
        wfi
        b sleep_loop
busy_loop:
        adds r0, #1
        b busy_loop
        .pool

/* FEI: DMX32 = 1, DRST_DRS = 01 gives 47.972352 MHz; the TPM on MCGFLLCLK. */
        .thumb_func
fei_48mhz:
        ldr r0, =MCG_BASE
        ldrb r1, [r0, #MCG_C4]
        movs r2, #0x1F
        ands r1, r2
        movs r2, #0xA0
        orrs r1, r2
        strb r1, [r0, #MCG_C4]
        ldr r0, =SIM_SOPT2
        ldr r1, =0x01000000     /* TPMSRC = 01, PLLFLLSEL = 0 */
        str r1, [r0]
        bx lr
        .pool

/* PEE as the firmware's start-up reaches it; the TPM on MCGPLLCLK / 2. */
        .thumb_func
pee_48mhz:
        pee_48mhz_steps
        ldr r0, =SIM_SOPT2
        ldr r1, =0x01010000     /* TPMSRC = 01, PLLFLLSEL = 1 */
        str r1, [r0]
        bx lr
        .pool

        .thumb_func
        .global TPM0_IRQHandler
TPM0_IRQHandler:
        ldr r0, =TPM0_BASE
        ldr r1, [r0, #TPM_SC]   /* TOF reads as one: writing it back clears it */
        str r1, [r0, #TPM_SC]
        ldr r0, =overflows
        ldr r1, [r0]
        adds r1, #1
        str r1, [r0]
        bx lr
        .pool
