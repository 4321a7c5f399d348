/* The low-power timers on their own clocks: LPTMR0 counts the 1 kHz LPO
 * with the prescaler bypassed and CMR = 9 (TCF every 10 ms, the first one
 * a clock cycle later), the RTC counts RTC_CLKIN (32.768 kHz, SIM_SOPT1
 * OSC32KSEL = 2) from TSR = 0 with the seconds interrupt and an alarm at
 * TAR = 2 (TSR leaving 2: three seconds on). The handlers count; the
 * seconds handler reads TSR, the alarm handler moves TAR (which clears
 * TAF); the main loop sleeps in WFI. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "low_power.inc"

        .bss
        .align 2
        .global lptmr_ticks, rtc_seconds, rtc_alarms
lptmr_ticks: .space 4
rtc_seconds: .space 4
rtc_alarms:  .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        set_bits SIM_SCGC5, SCGC5_LPTMR
        set_bits SIM_SCGC6, SCGC6_RTC
        set_bits SIM_SOPT1, 2 << 18
        /* LPTMR0: disabled first, then PSR and CMR, then TEN with TIE. */
        lptmr0_on_lpo 9
        /* RTC: the counter stopped, the time set (which clears TIF). */
        ldr r0, =RTC_SR
        movs r1, #0
        str r1, [r0]
        ldr r0, =RTC_TPR
        str r1, [r0]
        ldr r0, =RTC_TSR
        str r1, [r0]
        ldr r0, =RTC_TAR
        movs r1, #2
        str r1, [r0]
        ldr r0, =RTC_IER
        movs r1, #0x14          /* TSIE, TAIE */
        str r1, [r0]
        /* TIF with TIIE after power-on raised IRQ 20, and the NVIC kept
         * it pending: clear that before enabling. */
        ldr r1, =(1 << IRQ_RTC) | (1 << IRQ_RTC_SECONDS) | (1 << IRQ_LPTMR0)
        ldr r0, =NVIC_ICPR
        str r1, [r0]
        ldr r0, =NVIC_ISER
        str r1, [r0]
        /* Both start here, one after the other. */
        ldr r0, =LPTMR0_CSR
        movs r1, #0x41          /* TIE, TEN */
        str r1, [r0]
        ldr r0, =RTC_SR
        movs r1, #0x10          /* TCE */
        str r1, [r0]
        .global sleep_loop
sleep_loop:
        wfi
        b sleep_loop
        .pool

        lptmr0_tick_handler

        .thumb_func
        .global RTC_Seconds_IRQHandler
RTC_Seconds_IRQHandler:
        ldr r0, =RTC_TSR
        ldr r1, [r0]
        ldr r0, =rtc_seconds
        str r1, [r0]
        bx lr
        .pool

        .thumb_func
        .global RTC_IRQHandler
RTC_IRQHandler:
        ldr r0, =RTC_TAR
        ldr r1, =0xFFFFFFFF     /* no further alarm; the write clears TAF */
        str r1, [r0]
        ldr r0, =rtc_alarms
        ldr r1, [r0]
        adds r1, #1
        str r1, [r0]
        bx lr
        .pool
