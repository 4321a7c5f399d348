/* PIT channel 0 interrupts at a period the test chooses, with the clock
 * dividers the test chooses: pit_clkdiv1 goes to SIM_CLKDIV1 first, then
 * LDVAL0 = pit_ldval. The handler clears TIF and counts in `ticks`; the
 * main loop sleeps in WFI. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"

        .section .noinit, "aw", %nobits
        .align 2
        .global pit_ldval, pit_clkdiv1
pit_ldval:   .space 4
pit_clkdiv1: .space 4

        .bss
        .align 2
        .global ticks
ticks: .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        ldr r0, =SIM_CLKDIV1
        ldr r1, =pit_clkdiv1
        ldr r1, [r1]
        str r1, [r0]
        set_bits SIM_SCGC6, SCGC6_PIT
        ldr r0, =PIT_MCR
        movs r1, #0
        str r1, [r0]
        ldr r0, =PIT_LDVAL0
        ldr r1, =pit_ldval
        ldr r1, [r1]
        str r1, [r0]
        ldr r0, =PIT_TCTRL0
        movs r1, #3
        str r1, [r0]
        ldr r0, =NVIC_ISER
        ldr r1, =1 << IRQ_PIT
        str r1, [r0]
        .global sleep_loop
sleep_loop:
        wfi
        b sleep_loop
        .pool

        .thumb_func
        .global PIT_IRQHandler
PIT_IRQHandler:
        ldr r0, =PIT_TFLG0
        movs r1, #1
        str r1, [r0]
        ldr r0, =ticks
        ldr r1, [r0]
        adds r1, #1
        str r1, [r0]
        bx lr
        .pool
