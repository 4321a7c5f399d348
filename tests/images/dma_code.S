/* DMA0 over code the core has run: the core copies old_routine into
 * code_buffer in SRAM and calls it (result 1 in dma_results), then channel
 * 0 copies new_routine over it (32-bit units, START) and the core calls
 * the buffer again: the new routine's result (2) must come back. Last the
 * channel writes one byte, the immediate of its first instruction (8-bit
 * units): the result is then 3. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "serial.inc"

        .equ DCR_COPY, 0x00490000  /* SINC DINC, 32-bit both, START */
        .equ DCR_BYTE, 0x00130000  /* 8-bit both, START */

        .bss
        .align 2
        .global code_buffer, dma_results
code_buffer: .space 8
dma_results: .space 12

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
        bl wait_done
        bl call_buffer
        str r0, [r4, #4]

        movs r0, #1             /* DONE: write one to clear */
        strb r0, [r1, #DMA_DSR]
        adr r0, immediate_3     /* one byte over `movs r0, #2`'s immediate */
        str r0, [r1, #DMA_SAR]
        ldr r0, =code_buffer
        str r0, [r1, #DMA_DAR]
        movs r0, #1
        str r0, [r1, #DMA_DSR_BCR]
        ldr r0, =DCR_BYTE
        str r0, [r1, #DMA_DCR]
        bl wait_done
        bl call_buffer
        str r0, [r4, #8]
        pop {r4, pc}

/* r1 = DMA_SAR0: waits for channel 0's DONE. */
wait_done:
        ldrb r0, [r1, #DMA_DSR]
        lsls r0, r0, #31        /* DONE */
        beq wait_done
        isb
        bx lr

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
immediate_3:
        .byte 3
        .align 2
        .pool
