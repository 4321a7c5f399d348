/* DMA0 over code the core has run: the core copies old_routine into
 * code_buffer in SRAM and calls it (result 1 in dma_results), then channel
 * 0 copies new_routine over it (32-bit units, START) and the core calls
 * the buffer again: the new routine's result (2) must come back. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "serial.inc"

        .equ DCR_COPY, 0x00490000  /* SINC DINC, 32-bit both, START */

        .bss
        .align 2
        .global code_buffer, dma_results
code_buffer: .space 8
dma_results: .space 8

        .text
        .thumb_func
        .global image_main
image_main:
        push {r4, lr}
        adr r0, old_routine     /* the core copies and runs the old routine */
        ldr r1, =code_buffer
        ldm r0!, {r2, r3}
        stm r1!, {r2, r3}
        bl call_buffer
        bl call_buffer          /* run twice: its instructions are decoded */
        ldr r4, =dma_results
        str r0, [r4]

        ldr r1, =DMA_SAR0       /* channel 0: new_routine over code_buffer */
        adr r0, new_routine
        str r0, [r1, #DMA_SAR]
        ldr r0, =code_buffer
        str r0, [r1, #DMA_DAR]
        movs r0, #8
        str r0, [r1, #DMA_DSR_BCR]
        ldr r0, =DCR_COPY
        str r0, [r1, #DMA_DCR]
1:      ldrb r0, [r1, #DMA_DSR]
        lsls r0, r0, #31        /* DONE */
        beq 1b
        isb
        bl call_buffer
        str r0, [r4, #4]
        pop {r4, pc}

call_buffer:
        ldr r0, =code_buffer + 1  /* Thumb */
        bx r0                   /* returns to the caller through lr */

        .align 2
old_routine:
        movs r0, #1
        nop
        bx lr
        nop
new_routine:
        movs r0, #2
        nop
        bx lr
        nop
        .pool
