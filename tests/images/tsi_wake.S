/* TSI0 scanning the touch slider's CH9 in hardware-trigger mode while the
 * chip sleeps: LPTMR0 counts the LPO with the prescaler bypassed and
 * CMR = 9, its trigger starting a scan every 10 ms (no LPTMR interrupt:
 * TCF stays set); TSI0 (TSIEN, TSIIEN, STM, NSCN = 31, ESOR = 0) interrupts
 * on a count outside TSHD 1000..1400 (a bare electrode counts 1280, a
 * covered one 1600), GENCS STPE from tsi_stpe. SMC_PMPROT allows every
 * mode, SMC_PMCTRL STOPM = stop_mode, SMC_STOPCTRL VLLSM = vlls_mode,
 * LLWU_ME = WUME4 (TSI0), SCB_SCR SLEEPDEEP set. The main loop sleeps in
 * WFI, counting its wake-ups and keeping the PMSTAT it finds; the handler
 * keeps the count, clears the flags and counts. First of all, after a
 * wake-up from VLLSx (ACKISO set), the image acknowledges the isolation
 * and stays in woke_from_vlls. The test
 * writes the settings at image_main, after .bss is zeroed. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "low_power.inc"

        .equ SCGC5_TSI,    1 << 5
        .equ TSI0_GENCS,   0x40045000
        .equ TSI0_DATA,    0x40045004
        .equ TSI0_TSHD,    0x40045008
        .equ IRQ_TSI0,     26
        .equ GENCS_SCAN,   (1 << 7) | (1 << 6) | (1 << 4) | (31 << 8)  /* TSIEN TSIIEN STM NSCN */
        .equ GENCS_FLAGS,  (1 << 31) | (1 << 2)                        /* OUTRGF EOSF */

        .bss
        .align 2
        .global stop_mode, vlls_mode, tsi_stpe
        .global wakes, tsi_irqs, last_count, last_pmstat
stop_mode:    .space 4
vlls_mode:    .space 4
tsi_stpe:     .space 4      /* 0, or 1 << 5 */
wakes:        .space 4
tsi_irqs:     .space 4
last_count:   .space 4
last_pmstat:  .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        vlls_wake_check configure

configure:
        set_bits SIM_SCGC5, SCGC5_LPTMR | SCGC5_TSI
        ldr r0, =SMC_PMPROT
        movs r1, #0x2A          /* AVLP, ALLS, AVLLS */
        strb r1, [r0]
        ldr r0, =vlls_mode
        ldr r1, [r0]
        ldr r0, =SMC_STOPCTRL
        strb r1, [r0]
        ldr r0, =stop_mode
        ldr r1, [r0]
        ldr r0, =SMC_PMCTRL
        strb r1, [r0]
        ldr r0, =LLWU_ME
        movs r1, #1 << 4        /* WUME4: TSI0 */
        strb r1, [r0]
        ldr r0, =SCB_SCR
        movs r1, #0x04          /* SLEEPDEEP */
        str r1, [r0]
        ldr r0, =TSI0_TSHD
        ldr r1, =(1400 << 16) | 1000
        str r1, [r0]
        ldr r0, =TSI0_DATA
        ldr r1, =9 << 28        /* TSICH 9 */
        str r1, [r0]
        ldr r0, =tsi_stpe
        ldr r1, [r0]
        ldr r2, =GENCS_SCAN
        orrs r1, r2
        ldr r0, =TSI0_GENCS
        str r1, [r0]
        ldr r1, =1 << IRQ_TSI0
        ldr r0, =NVIC_ISER
        str r1, [r0]
        /* LPTMR0: disabled first, then PSR and CMR, then TEN. */
        lptmr0_on_lpo 9
        ldr r0, =LPTMR0_CSR
        movs r1, #0x01          /* TEN */
        str r1, [r0]
        .global sleep_loop
sleep_loop:
        wfi
        ldr r0, =SMC_PMSTAT
        ldrb r1, [r0]
        ldr r0, =last_pmstat
        str r1, [r0]
        ldr r0, =wakes
        ldr r1, [r0]
        adds r1, #1
        str r1, [r0]
        b sleep_loop
        .pool

        .thumb_func
        .global TSI0_IRQHandler
TSI0_IRQHandler:
        ldr r0, =TSI0_DATA
        ldr r1, [r0]
        uxth r1, r1
        ldr r0, =last_count
        str r1, [r0]
        ldr r0, =TSI0_GENCS
        ldr r1, [r0]
        ldr r2, =GENCS_FLAGS
        orrs r1, r2             /* write one to clear */
        str r1, [r0]
        ldr r0, =tsi_irqs
        ldr r1, [r0]
        adds r1, #1
        str r1, [r0]
        bx lr
        .pool
