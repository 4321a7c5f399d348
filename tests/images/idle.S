/* A small interrupt-driven program that is idle most of the time, for the
 * fast-forward tests: PIT channel 0 every 10 ms toggles the red LED (PTE29)
 * and sets tick_flag; every tenth tick the main loop prints a letter. UART0
 * receives under interrupt (RIE); the main loop echoes each byte between
 * '<' and '>'. The main loop waits on the two flags in RAM with PRIMASK
 * set around each test, as the game's driver does. Clocks as after reset:
 * core and FLL 20.97152 MHz, bus 10.48576 MHz. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"

        .bss
        .align 2
        .global ticks
ticks:     .space 4
tick_flag: .space 4
rx_flag:   .space 4
rx_byte:   .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        ldr r0, =SIM_SOPT2
        ldr r1, =0x04000000     /* UART0SRC = 1: MCGFLLCLK */
        str r1, [r0]
        set_bits SIM_SCGC4, SCGC4_UART0
        set_bits SIM_SCGC5, SCGC5_PORTA|SCGC5_PORTE
        set_bits SIM_SCGC6, SCGC6_PIT
        ldr r0, =PORTA_PCR1
        ldr r1, =0x01000200
        str r1, [r0]
        ldr r0, =PORTA_PCR2
        str r1, [r0]
        ldr r0, =PORTE_PCR29
        ldr r1, =0x01000100     /* MUX = 1: GPIO */
        str r1, [r0]
        ldr r0, =GPIOE_PSOR
        ldr r1, =1 << 29        /* high: the red LED off */
        str r1, [r0]
        ldr r0, =GPIOE_PDDR
        str r1, [r0]

        ldr r4, =UART0_BASE
        movs r1, #0
        strb r1, [r4, #UART0_C2]
        strb r1, [r4, #UART0_BDH]
        movs r1, #137           /* 20.97152 MHz / (16 x 137) = 9567 baud */
        strb r1, [r4, #UART0_BDL]
        movs r1, #0
        strb r1, [r4, #UART0_C1]
        movs r1, #15
        strb r1, [r4, #UART0_C4]
        movs r1, #0x2C          /* RIE | TE | RE */
        strb r1, [r4, #UART0_C2]

        ldr r0, =PIT_MCR
        movs r1, #0
        str r1, [r0]
        ldr r0, =PIT_LDVAL0
        ldr r1, =104856         /* 10 ms at the bus clock */
        str r1, [r0]
        ldr r0, =PIT_TCTRL0
        movs r1, #3
        str r1, [r0]
        ldr r0, =NVIC_ISER
        ldr r1, =(1 << IRQ_PIT) | (1 << IRQ_UART0)
        str r1, [r0]

        .global idle_loop
idle_loop:
        cpsid i
        ldr r0, =rx_flag
        ldr r1, [r0]
        ldr r2, =tick_flag
        ldr r3, [r2]
        cpsie i
        cmp r1, #0
        bne echo
        cmp r3, #0
        beq idle_loop
        movs r3, #0
        str r3, [r2]
        ldr r0, =ticks
        ldr r0, [r0]
        movs r1, #10
        bl divide               /* r0 = ticks / 10, r1 = ticks % 10 */
        cmp r1, #0
        bne idle_loop
        movs r1, #26
        bl divide
        mov r0, r1
        adds r0, #'a'
        bl put
        b idle_loop

echo:   movs r1, #0
        str r1, [r0]
        movs r0, #'<'
        bl put
        ldr r0, =rx_byte
        ldr r0, [r0]
        bl put
        movs r0, #'>'
        bl put
        b idle_loop

put:    ldrb r1, [r4, #UART0_S1]
        lsls r1, r1, #24
        bpl put
        strb r0, [r4, #UART0_D]
        bx lr

/* r0, r1 := r0 / r1, r0 % r1 (unsigned, by subtraction) */
divide: movs r2, #0
1:      cmp r0, r1
        blo 2f
        subs r0, r1
        adds r2, #1
        b 1b
2:      mov r1, r0
        mov r0, r2
        bx lr
        .pool

        .thumb_func
        .global PIT_IRQHandler
PIT_IRQHandler:
        cpsid i
        ldr r0, =PIT_TFLG0
        movs r1, #1
        str r1, [r0]
        ldr r0, =GPIOE_PTOR
        ldr r1, =1 << 29
        str r1, [r0]
        ldr r0, =ticks
        ldr r1, [r0]
        adds r1, #1
        str r1, [r0]
        ldr r0, =tick_flag
        movs r1, #1
        str r1, [r0]
        cpsie i
        bx lr
        .pool

        .thumb_func
        .global UART0_IRQHandler
UART0_IRQHandler:
        cpsid i
        ldr r0, =UART0_BASE
        ldrb r1, [r0, #UART0_S1]
        lsls r1, r1, #26
        bpl 1f
        ldrb r1, [r0, #UART0_D]
        ldr r0, =rx_byte
        str r1, [r0]
        ldr r0, =rx_flag
        movs r1, #1
        str r1, [r0]
1:      cpsie i
        bx lr
        .pool
