/* UART0 from the FLL clock (SOPT2 UART0SRC = 1, PLLFLLSEL = 0) at the SBR
 * and OSR the test chooses (uart_sbr, uart_osr), with the core clock
 * divided by uart_clkdiv1 (SIM_CLKDIV1): sends "Hello\r\n", then echoes
 * every byte it receives, polling S1. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"

        .section .noinit, "aw", %nobits
        .align 2
        .global uart_sbr, uart_osr, uart_clkdiv1
uart_sbr:     .space 4
uart_osr:     .space 4
uart_clkdiv1: .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        ldr r0, =SIM_CLKDIV1
        ldr r1, =uart_clkdiv1
        ldr r1, [r1]
        str r1, [r0]
        ldr r0, =SIM_SOPT2
        ldr r1, [r0]
        ldr r2, =0x0C010000     /* UART0SRC and PLLFLLSEL */
        bics r1, r2
        ldr r2, =0x04000000     /* UART0SRC = 1 */
        orrs r1, r2
        str r1, [r0]
        set_bits SIM_SCGC4, SCGC4_UART0
        set_bits SIM_SCGC5, SCGC5_PORTA
        ldr r0, =PORTA_PCR1
        ldr r1, =0x01000200     /* ISF, MUX = 2: UART0_RX */
        str r1, [r0]
        ldr r0, =PORTA_PCR2
        str r1, [r0]            /* MUX = 2: UART0_TX */

        ldr r4, =UART0_BASE
        movs r1, #0
        strb r1, [r4, #UART0_C2]
        ldr r0, =uart_sbr
        ldr r0, [r0]
        lsrs r1, r0, #8
        strb r1, [r4, #UART0_BDH]
        strb r0, [r4, #UART0_BDL]
        movs r1, #0
        strb r1, [r4, #UART0_C1]
        ldr r0, =uart_osr
        ldr r0, [r0]
        strb r0, [r4, #UART0_C4]
        movs r1, #0x0C          /* TE | RE */
        strb r1, [r4, #UART0_C2]

        adr r5, hello
1:      ldrb r0, [r5]
        cmp r0, #0
        beq echo
        bl put
        adds r5, #1
        b 1b

echo:   ldrb r1, [r4, #UART0_S1]
        lsls r1, r1, #26        /* RDRF (bit 5) to the sign */
        bpl echo
        ldrb r0, [r4, #UART0_D]
        bl put
        b echo

put:    ldrb r1, [r4, #UART0_S1]
        lsls r1, r1, #24        /* TDRE (bit 7) to the sign */
        bpl put
        strb r0, [r4, #UART0_D]
        bx lr

        .align 2
hello:  .asciz "Hello\r\n"
        .pool
