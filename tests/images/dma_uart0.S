/* UART0 by DMA at 115200 baud (FLL clock, OSR 25 + 1, SBR 7): channel 0
 * feeds `message` to UART0_D on the transmit request (DMAMUX source 3,
 * C5 TDMAE), channel 1 takes eight received bytes from UART0_D into
 * dma_received on the receive request (source 2, C5 RDMAE); both cycle
 * steal, 8-bit. Each done interrupt (IRQ 0, 1) clears DONE and sets its bit
 * in dma_done; the image returns once both are in. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "serial.inc"

        .equ DCR_TX,    0xE0520080  /* EINT ERQ CS SINC, 8-bit both, D_REQ */
        .equ DCR_RX,    0xE01A0080  /* EINT ERQ CS DINC, 8-bit both, D_REQ */
        .equ UART0_C5,  11
        .equ MESSAGE_LENGTH, 16

        .bss
        .align 2
        .global dma_done, dma_received
dma_done:     .space 4
dma_received: .space 8

        .text
        .thumb_func
        .global image_main
image_main:
        push {r4, lr}
        ldr r0, =SIM_SOPT2
        ldr r1, [r0]
        ldr r2, =0x0C010000     /* UART0SRC and PLLFLLSEL */
        bics r1, r2
        ldr r2, =0x04000000     /* UART0SRC = 1: MCGFLLCLK */
        orrs r1, r2
        str r1, [r0]
        set_bits SIM_SCGC4, SCGC4_UART0
        set_bits SIM_SCGC5, SCGC5_PORTA
        set_bits SIM_SCGC6, SCGC6_DMAMUX
        ldr r0, =PORTA_PCR1
        ldr r1, =0x00000200     /* MUX = 2: UART0_RX */
        str r1, [r0]
        ldr r0, =PORTA_PCR2
        str r1, [r0]            /* MUX = 2: UART0_TX */
        ldr r0, =NVIC_ISER
        movs r1, #3             /* IRQ 0, 1: DMA channels 0, 1 */
        str r1, [r0]

        ldr r4, =DMA_SAR0       /* channel 0: message to UART0_D */
        adr r1, message
        str r1, [r4, #DMA_SAR]
        ldr r1, =UART0_BASE + UART0_D
        str r1, [r4, #DMA_DAR]
        movs r1, #MESSAGE_LENGTH
        str r1, [r4, #DMA_DSR_BCR]
        ldr r1, =DCR_TX
        str r1, [r4, #DMA_DCR]
        adds r4, #0x10          /* channel 1: UART0_D to dma_received */
        ldr r1, =UART0_BASE + UART0_D
        str r1, [r4, #DMA_SAR]
        ldr r1, =dma_received
        str r1, [r4, #DMA_DAR]
        movs r1, #8
        str r1, [r4, #DMA_DSR_BCR]
        ldr r1, =DCR_RX
        str r1, [r4, #DMA_DCR]
        ldr r0, =DMAMUX0_BASE
        movs r1, #0x83          /* ENBL, source 3: UART0 transmit */
        strb r1, [r0, #0]
        movs r1, #0x82          /* ENBL, source 2: UART0 receive */
        strb r1, [r0, #1]

        ldr r4, =UART0_BASE
        movs r1, #0
        strb r1, [r4, #UART0_BDH]
        movs r1, #7             /* SBR 7 */
        strb r1, [r4, #UART0_BDL]
        movs r1, #25            /* OSR 25: 26 samples a bit */
        strb r1, [r4, #UART0_C4]
        movs r1, #0xA0          /* TDMAE | RDMAE */
        strb r1, [r4, #UART0_C5]
        movs r1, #0x0C          /* TE | RE */
        strb r1, [r4, #UART0_C2]
        movs r0, #3
        bl wait_done
        pop {r4, pc}

        .include "dma_done.inc"
        dma_done_handler 0
        dma_done_handler 1

        .align 2
message: .ascii "UART0 by DMA ok\n"
        .pool
