/* Sleeping in the power mode the test picks: SMC_PMPROT allows every mode,
 * SMC_STOPCTRL VLLSM = vlls_mode, SMC_PMCTRL STOPM = stop_mode, LLWU_ME =
 * llwu_modules, LLWU_PE2 = llwu_pe2 (P7 is PTC3, the button SW1, a GPIO
 * input with its pull-up), SCB_SCR SLEEPDEEP set. LPTMR0 counts the LPO with the
 * prescaler bypassed and CMR = 9: an interrupt every 10 ms (the first one
 * a clock cycle later). The main loop sleeps in WFI and counts its
 * wake-ups, keeping the PMSTAT it finds; the handler clears TCF and counts.
 * First of all the image keeps PMC_REGSC and LLWU_F3 in boot_regsc and
 * boot_llwu_f3: after a wake-up from VLLSx (ACKISO set) it acknowledges
 * the isolation and stays in woke_from_vlls. The test writes the settings
 * at image_main, after .bss is zeroed. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "low_power.inc"

        .bss
        .align 2
        .global stop_mode, vlls_mode, llwu_modules, llwu_pe2
        .global wakes, lptmr_ticks, last_pmstat, boot_regsc, boot_llwu_f3
stop_mode:    .space 4
vlls_mode:    .space 4
llwu_modules: .space 4
llwu_pe2:     .space 4
wakes:        .space 4
lptmr_ticks:  .space 4
last_pmstat:  .space 4
boot_regsc:   .space 4
boot_llwu_f3: .space 4

        .macro store_byte_of from, to
        ldr r0, =\from
        ldr r1, [r0]
        ldr r0, =\to
        strb r1, [r0]
        .endm

        .macro keep_byte from, to
        ldr r0, =\from
        ldrb r1, [r0]
        ldr r0, =\to
        str r1, [r0]
        .endm

        .text
        .thumb_func
        .global image_main
image_main:
        keep_byte PMC_REGSC, boot_regsc
        keep_byte LLWU_F3, boot_llwu_f3
        vlls_wake_check configure

configure:
        set_bits SIM_SCGC5, SCGC5_LPTMR
        ldr r0, =SMC_PMPROT
        movs r1, #0x2A          /* AVLP, ALLS, AVLLS */
        strb r1, [r0]
        store_byte_of vlls_mode, SMC_STOPCTRL
        store_byte_of stop_mode, SMC_PMCTRL
        store_byte_of llwu_modules, LLWU_ME
        store_byte_of llwu_pe2, LLWU_PE2
        set_bits SIM_SCGC5, SCGC5_PORTC
        ldr r0, =PORTC_PCR3
        ldr r1, =0x103          /* GPIO, pull-up */
        str r1, [r0]
        ldr r0, =SCB_SCR
        movs r1, #0x04          /* SLEEPDEEP */
        str r1, [r0]
        /* LPTMR0: disabled first, then PSR and CMR, then TEN with TIE. */
        lptmr0_on_lpo 9
        ldr r1, =1 << IRQ_LPTMR0
        ldr r0, =NVIC_ISER
        str r1, [r0]
        ldr r0, =LPTMR0_CSR
        movs r1, #0x41          /* TIE, TEN */
        str r1, [r0]
        .global sleep_loop
sleep_loop:
        wfi
        keep_byte SMC_PMSTAT, last_pmstat
        ldr r0, =wakes
        ldr r1, [r0]
        adds r1, #1
        str r1, [r0]
        b sleep_loop
        .pool

        lptmr0_tick_handler
