/* ADC0 on LPTMR0's hardware trigger: SIM_SOPT7 = 0x8E (ADC0ALTTRGEN,
 * ADC0TRGSEL 14, pre-trigger A), ADC0_SC2 ADTRG set, SC1A = AIEN with
 * ADC0_SE3 (PTE22, the light sensor), 12-bit conversions on the bus clock.
 * LPTMR0 counts the LPO with the prescaler bypassed and CMR = 9: a compare
 * match every 10 ms. Its TCF is never cleared and its interrupt stays off:
 * the trigger comes with every match anyway. The ADC0 handler reads RA into
 * `adc_result` (clearing COCO) and counts in `conversions`; the main loop
 * sleeps in WFI (WAIT). */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "low_power.inc"

        .equ SIM_SOPT7, 0x40048018
        .equ ADC_SC2,   0x20

        .bss
        .align 2
        .global adc_result, conversions
adc_result:  .space 4
conversions: .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        set_bits SIM_SCGC6, SCGC6_ADC0
        set_bits SIM_SCGC5, SCGC5_LPTMR
        ldr r0, =SIM_SOPT7
        movs r1, #0x8E
        str r1, [r0]
        ldr r3, =ADC0_BASE
        movs r1, #0x04          /* 12-bit, bus clock */
        str r1, [r3, #ADC_CFG1]
        movs r1, #0x40          /* ADTRG */
        str r1, [r3, #ADC_SC2]
        movs r1, #0x43          /* AIEN, ADCH = 3 */
        str r1, [r3, #ADC_SC1A]
        ldr r1, =1 << IRQ_ADC0
        ldr r0, =NVIC_ISER
        str r1, [r0]
        lptmr0_on_lpo 9
        ldr r0, =LPTMR0_CSR
        movs r1, #0x01          /* TEN */
        str r1, [r0]
        .global sleep_loop
sleep_loop:
        wfi
        b sleep_loop
        .pool

        .thumb_func
        .global ADC0_IRQHandler
ADC0_IRQHandler:
        ldr r0, =ADC0_BASE
        ldr r1, [r0, #ADC_RA]
        ldr r0, =adc_result
        str r1, [r0]
        ldr r0, =conversions
        ldr r1, [r0]
        adds r1, #1
        str r1, [r0]
        bx lr
        .pool
