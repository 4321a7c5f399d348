/* The three UARTs at once, each on pins of its own at about 9600 baud from
 * the reset clocks (FEI: core 20.97 MHz, bus 10.49 MHz): UART0 on PTA1/PTA2
 * (ALT2, SBR 137 with OSR 16 from the FLL: 9567 baud), UART1 on PTE1/PTE0
 * and UART2 on PTD2/PTD3 (ALT3, SBR 68 from the bus clock: 9638 baud).
 * Each says which it is, then echoes every byte it receives on the port it
 * came from. Polling only: one byte out for each byte in keeps every port
 * within a frame time of its receiver, so nothing is overrun. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "serial.inc"

        .equ ALT2_ISF,    0x01000200
        .equ ALT3_ISF,    0x01000300

        .text
        .thumb_func
        .global image_main
image_main:
        ldr r0, =SIM_SOPT2
        ldr r1, [r0]
        ldr r2, =0x0C010000     /* UART0SRC and PLLFLLSEL */
        bics r1, r2
        ldr r2, =0x04000000     /* UART0SRC = 1: MCGFLLCLK */
        orrs r1, r2
        str r1, [r0]
        set_bits SIM_SCGC4, SCGC4_UART0 | SCGC4_UART1 | SCGC4_UART2
        set_bits SIM_SCGC5, SCGC5_PORTA | SCGC5_PORTD | SCGC5_PORTE

        ldr r1, =ALT2_ISF
        ldr r0, =PORTA_PCR1     /* UART0_RX */
        str r1, [r0]
        ldr r0, =PORTA_PCR2     /* UART0_TX */
        str r1, [r0]
        ldr r1, =ALT3_ISF
        ldr r0, =PORTE_PCR0     /* UART1_TX */
        str r1, [r0]
        ldr r0, =PORTE_PCR1     /* UART1_RX */
        str r1, [r0]
        ldr r0, =PORTD_PCR2     /* UART2_RX */
        str r1, [r0]
        ldr r0, =PORTD_PCR3     /* UART2_TX */
        str r1, [r0]

        ldr r4, =UART0_BASE
        ldr r5, =UART1_BASE
        ldr r6, =UART2_BASE
        movs r1, #0
        strb r1, [r4, #UART0_BDH]
        movs r1, #137
        strb r1, [r4, #UART0_BDL]
        movs r1, #0
        strb r1, [r5, #UART_BDH]
        strb r1, [r6, #UART_BDH]
        movs r1, #68
        strb r1, [r5, #UART_BDL]  /* SBR takes effect with BDL */
        strb r1, [r6, #UART_BDL]
        movs r1, #0x0C            /* TE | RE */
        strb r1, [r4, #UART0_C2]
        strb r1, [r5, #UART_C2]
        strb r1, [r6, #UART_C2]

        mov r7, r4
        adr r3, hello0
        bl puts
        mov r7, r5
        adr r3, hello1
        bl puts
        mov r7, r6
        adr r3, hello2
        bl puts

echo:   mov r7, r4
        bl poll
        bcc 1f
        bl put
1:      mov r7, r5
        bl poll
        bcc 2f
        bl put
2:      mov r7, r6
        bl poll
        bcc echo
        bl put
        b echo

/* Carry set and the byte in r0 if the UART at r7 has received one
 * (RDRF: S1 then D); carry clear otherwise. */
poll:   ldrb r1, [r7, #UART_S1]
        lsls r1, r1, #27        /* RDRF (bit 5) to the carry */
        bcc 1f
        ldrb r0, [r7, #UART_D]
1:      bx lr

/* The string at r3 on the UART at r7. */
puts:   push {lr}
1:      ldrb r0, [r3]
        cmp r0, #0
        beq 2f
        bl put
        adds r3, #1
        b 1b
2:      pop {pc}

/* r0 on the UART at r7 once TDRE is set; UART0's and the others' S1 and D
 * are at the same offsets. */
put:    ldrb r1, [r7, #UART_S1]
        lsls r1, r1, #24        /* TDRE (bit 7) to the sign */
        bpl put
        strb r0, [r7, #UART_D]
        bx lr

        .align 2
hello0: .asciz "UART0 here\r\n"
        .align 2
hello1: .asciz "UART1 here\r\n"
        .align 2
hello2: .asciz "UART2 here\r\n"
        .pool
