/* Interrupt ordering. IRQ 0, 1 and 2 (no peripheral behind them) are pended
 * by the image itself through NVIC_ISPR; each handler appends its IRQ
 * number to `order`.
 *  1. Priorities: IRQ 0 = 192, IRQ 1 = 64, IRQ 2 = 128, all pended while
 *     PRIMASK is set: none may run (masked_count = 0) until CPSIE, then
 *     1, 2, 0.
 *  2. Pended twice while masked, IRQ 2 runs once.
 *  3. Preemption: IRQ 0's handler, on its first entry after step 2, pends
 *     IRQ 1, which preempts it at once: 0x10 (IRQ 0 starts), 1, 0x20 (ends).
 *  4. Equal priority: IRQ 1 and IRQ 3 both 64: 1 before 3.
 * `after_cpsie` is where the first interrupt after step 1's CPSIE must be
 * taken; IRQ 1's handler records its stacked return address there. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"

        .bss
        .align 2
        .global order, order_count, masked_count, first_return
order:        .space 32
order_count:  .space 4
masked_count: .space 4
first_return: .space 4
preempt_armed: .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        push {r4-r7, lr}
        ldr r0, =NVIC_IPR0
        ldr r1, =0x408040C0     /* IRQ 3 = 64, IRQ 2 = 128, IRQ 1 = 64, IRQ 0 = 192 */
        str r1, [r0]
        ldr r0, =NVIC_ISER
        movs r1, #0xF
        str r1, [r0]

        /* 1. and 2. */
        cpsid i
        ldr r0, =NVIC_ISPR
        movs r1, #7
        str r1, [r0]
        movs r2, #200
1:      subs r2, #1
        bne 1b
        movs r1, #4             /* IRQ 2 again: still one pending state */
        str r1, [r0]
        ldr r0, =order_count
        ldr r1, [r0]
        ldr r0, =masked_count
        str r1, [r0]
        cpsie i
        .global after_cpsie
after_cpsie:
        movs r0, #0
        movs r0, #1
        b 2f
2:
        /* 3. */
        ldr r0, =preempt_armed
        movs r1, #1
        str r1, [r0]
        ldr r0, =NVIC_ISPR
        movs r1, #1
        str r1, [r0]
        b 3f
3:
        /* 4. */
        cpsid i
        ldr r0, =NVIC_ISPR
        movs r1, #0xA           /* IRQ 3 and IRQ 1 */
        str r1, [r0]
        cpsie i
        b 4f
4:      pop {r4-r7, pc}
        .pool

/* append r0 to order[] */
        .thumb_func
log:
        ldr r1, =order_count
        ldr r2, [r1]
        ldr r3, =order
        strb r0, [r3, r2]
        adds r2, #1
        str r2, [r1]
        bx lr
        .pool

        .thumb_func
        .global DMA0_IRQHandler
DMA0_IRQHandler:
        push {lr}
        ldr r0, =preempt_armed
        ldr r1, [r0]
        cmp r1, #0
        beq 1f
        movs r1, #0
        str r1, [r0]
        movs r0, #0x10
        bl log
        ldr r0, =NVIC_ISPR
        movs r1, #2
        str r1, [r0]
        b 2f
2:      movs r0, #0x20
        bl log
        pop {pc}
1:      movs r0, #0
        bl log
        pop {pc}
        .pool

        .thumb_func
        .global DMA1_IRQHandler
DMA1_IRQHandler:
        ldr r0, =first_return
        ldr r1, [r0]
        cmp r1, #0
        bne 1f
        ldr r1, [sp, #24]
        str r1, [r0]
1:      push {lr}
        movs r0, #1
        bl log
        pop {pc}
        .pool

        .thumb_func
        .global DMA2_IRQHandler
DMA2_IRQHandler:
        push {lr}
        movs r0, #2
        bl log
        pop {pc}

        .thumb_func
        .global DMA3_IRQHandler
DMA3_IRQHandler:
        push {lr}
        movs r0, #3
        bl log
        pop {pc}
