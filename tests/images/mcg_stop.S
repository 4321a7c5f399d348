/* A stop mode entered from PEE. The image reaches PEE as the firmware's
 * start-up does (8 MHz crystal / 2 x 24 = 96 MHz, core 48 MHz), then writes
 * MCG_C5 PLLSTEN0 from pllsten0, SMC_STOPCTRL from stopctrl, SMC_PMCTRL
 * STOPM from stop_mode (PMPROT allows every mode) and sleeps with SLEEPDEEP
 * until LPTMR0 on the LPO (CMR = 1, about 2 ms, LLWU module 0 for LLS)
 * wakes it. The LPTMR0 handler keeps MCG_S and MCG_C1 as the wake finds
 * them in woke_s and woke_c1; then the main line waits for LOCK0 (counting
 * its polls in lock_polls), writes CLKS = 00, waits for CLKST = 11 and
 * keeps MCG_S in final_s. The test writes the settings at image_main. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "low_power.inc"
        .include "clocks.inc"

        .bss
        .align 2
        .global stop_mode, stopctrl, pllsten0, woke_s, woke_c1, lock_polls, final_s
stop_mode:  .space 4
stopctrl:   .space 4
pllsten0:   .space 4
woke_s:     .space 4
woke_c1:    .space 4
lock_polls: .space 4
final_s:    .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        push {lr}
        bl pee_48mhz
        ldr r0, =pllsten0
        ldr r1, [r0]
        lsls r1, r1, #5         /* C5 bit 5 */
        adds r1, #0x01          /* PRDIV0 = 1 as before */
        ldr r0, =MCG_BASE
        strb r1, [r0, #MCG_C5]
        ldr r0, =SMC_PMPROT
        movs r1, #0x2A          /* AVLP, ALLS, AVLLS */
        strb r1, [r0]
        ldr r0, =stopctrl
        ldr r1, [r0]
        ldr r0, =SMC_STOPCTRL
        strb r1, [r0]
        ldr r0, =stop_mode
        ldr r1, [r0]
        ldr r0, =SMC_PMCTRL
        strb r1, [r0]
        ldrb r1, [r0]           /* read back before the WFI */
        ldr r0, =LLWU_ME
        movs r1, #0x01          /* WUME0: LPTMR0 */
        strb r1, [r0]
        ldr r0, =SCB_SCR
        movs r1, #0x04          /* SLEEPDEEP */
        str r1, [r0]
        set_bits SIM_SCGC5, SCGC5_LPTMR
        lptmr0_on_lpo 1
        ldr r1, =1 << IRQ_LPTMR0
        ldr r0, =NVIC_ISER
        str r1, [r0]
        ldr r0, =LPTMR0_CSR
        movs r1, #0x41          /* TIE, TEN */
        str r1, [r0]
        wfi
        /* Back in RUN: PEE again, once the PLL has locked. */
        ldr r0, =MCG_BASE
        movs r3, #0
1:      adds r3, #1
        ldrb r1, [r0, #MCG_S]
        movs r2, #0x40          /* LOCK0 */
        tst r1, r2
        beq 1b
        ldr r2, =lock_polls
        str r3, [r2]
        ldrb r1, [r0, #MCG_C1]
        movs r2, #0x3F          /* CLKS = 00 */
        ands r1, r2
        strb r1, [r0, #MCG_C1]
2:      ldrb r1, [r0, #MCG_S]
        movs r2, #0x0C
        ands r1, r2
        cmp r1, #0x0C
        bne 2b
        ldrb r1, [r0, #MCG_S]
        ldr r2, =final_s
        str r1, [r2]
        pop {pc}
        .pool

        .thumb_func
        .global LPTMR0_IRQHandler
LPTMR0_IRQHandler:
        ldr r0, =MCG_BASE
        ldrb r1, [r0, #MCG_S]
        ldr r2, =woke_s
        str r1, [r2]
        ldrb r1, [r0, #MCG_C1]
        ldr r2, =woke_c1
        str r1, [r2]
        ldr r0, =LPTMR0_CSR
        movs r1, #0             /* off: one wake is enough */
        str r1, [r0]
        bx lr
        .pool

/* PEE as the firmware's start-up reaches it. */
        .thumb_func
pee_48mhz:
        pee_48mhz_steps
        bx lr
        .pool
