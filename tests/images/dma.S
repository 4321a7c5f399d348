/* DMA0: channel 0 copies `message` (16 bytes, 32-bit units, START) from
 * flash to dma_copy; then UART2 in loop mode sends dma_copy through
 * channel 1 (DMAMUX source 7, UART2 TX, cycle steal) and channel 2 takes
 * each received byte into dma_received (source 6, UART2 RX). Each done
 * interrupt (IRQ 0..2) clears DONE and sets its bit in dma_done; the image
 * returns once all three are in. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "serial.inc"

        .equ DCR_COPY,  0x80490000  /* EINT SINC DINC, 32-bit both, START */
        .equ DCR_TX,    0xE0520080  /* EINT ERQ CS SINC, 8-bit both, D_REQ */
        .equ DCR_RX,    0xE01A0080  /* EINT ERQ CS DINC, 8-bit both, D_REQ */

        .bss
        .align 2
        .global dma_done, dma_copy, dma_received
dma_done:     .space 4
dma_copy:     .space 16
dma_received: .space 16

        .text
        .thumb_func
        .global image_main
image_main:
        push {r4, lr}
        set_bits SIM_SCGC4, SCGC4_UART2
        set_bits SIM_SCGC6, SCGC6_DMAMUX
        ldr r0, =NVIC_ISER
        movs r1, #7             /* IRQ 0..2: DMA channels 0..2 */
        str r1, [r0]

        ldr r4, =DMA_SAR0       /* channel 0: flash to SRAM */
        adr r1, message
        str r1, [r4, #DMA_SAR]
        ldr r1, =dma_copy
        str r1, [r4, #DMA_DAR]
        movs r1, #16
        str r1, [r4, #DMA_DSR_BCR]
        ldr r1, =DCR_COPY
        str r1, [r4, #DMA_DCR]
        movs r0, #1
        bl wait_done

        adds r4, #0x10          /* channel 1: dma_copy to UART2_D */
        ldr r1, =dma_copy
        str r1, [r4, #DMA_SAR]
        ldr r1, =UART2_BASE + UART_D
        str r1, [r4, #DMA_DAR]
        movs r1, #16
        str r1, [r4, #DMA_DSR_BCR]
        ldr r1, =DCR_TX
        str r1, [r4, #DMA_DCR]
        adds r4, #0x10          /* channel 2: UART2_D to dma_received */
        ldr r1, =UART2_BASE + UART_D
        str r1, [r4, #DMA_SAR]
        ldr r1, =dma_received
        str r1, [r4, #DMA_DAR]
        movs r1, #16
        str r1, [r4, #DMA_DSR_BCR]
        ldr r1, =DCR_RX
        str r1, [r4, #DMA_DCR]
        ldr r0, =DMAMUX0_BASE
        movs r1, #0x87          /* ENBL, source 7: UART2 TX */
        strb r1, [r0, #1]
        movs r1, #0x86          /* ENBL, source 6: UART2 RX */
        strb r1, [r0, #2]

        ldr r4, =UART2_BASE
        movs r1, #0
        strb r1, [r4, #UART_BDH]
        movs r1, #1             /* SBR 1 */
        strb r1, [r4, #UART_BDL]
        movs r1, #0x80          /* LOOPS */
        strb r1, [r4, #UART_C1]
        movs r1, #0xA0          /* TDMAS | RDMAS */
        strb r1, [r4, #UART_C4]
        movs r1, #0xAC          /* TIE | RIE | TE | RE: requests go to the DMA */
        strb r1, [r4, #UART_C2]
        movs r0, #7
        bl wait_done
        pop {r4, pc}

        .include "dma_done.inc"
        dma_done_handler 0
        dma_done_handler 1
        dma_done_handler 2

        .align 2
message: .ascii "DMA to UART2 ok!"
        .pool
