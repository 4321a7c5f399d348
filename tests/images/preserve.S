/* A long computation that uses every register and the flags across block
 * boundaries, while interrupts land on it. Its result (r0..r12, SP and a
 * checksum, in `result`) must not depend on them.
 * preserve_pit_ldval: 0 for no PIT interrupts, else PIT channel 0's LDVAL.
 * The PIT handler and the DMA0 handler (IRQ 0, pended by the tests through
 * NVIC_ISPR) scramble r0..r3, r12 and the flags, and r4..r7 after saving
 * them, and count their entries in `interrupts`. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"

        .section .noinit, "aw", %nobits
        .align 2
        .global preserve_pit_ldval
preserve_pit_ldval: .space 4

        .bss
        .align 2
        .global result, interrupts
result:     .space 4 * 15
interrupts: .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        push {r4-r7, lr}
        ldr r0, =preserve_pit_ldval
        ldr r0, [r0]
        cmp r0, #0
        beq compute
        ldr r1, =SIM_SCGC6
        ldr r2, [r1]
        ldr r3, =SCGC6_PIT
        orrs r2, r3
        str r2, [r1]
        ldr r1, =PIT_MCR
        movs r2, #0
        str r2, [r1]
        ldr r1, =PIT_LDVAL0
        str r0, [r1]
        ldr r1, =PIT_TCTRL0
        movs r2, #3             /* TIE | TEN */
        str r2, [r1]
        ldr r1, =NVIC_ISER
        ldr r2, =(1 << IRQ_PIT) | 1
        str r2, [r1]
        b compute
        .pool

compute:
        ldr r0, =0x12345678
        ldr r1, =0x9ABCDEF0
        ldr r2, =0x0F1E2D3C
        ldr r3, =0x4B5A6978
        ldr r4, =0x87969594
        ldr r5, =0xA3B2C1D0
        ldr r6, =0x13579BDF
        ldr r7, =2000           /* iterations */
        mov r8, r0
        mov r9, r1
        mov r10, r2
        mov r11, r3
        mov r12, r4
        .global compute_loop
compute_loop:
        adds r0, r0, r1
        b 1f
1:      adcs r1, r2             /* carry from the previous block */
        eors r2, r0
        rors r3, r2
        bcs 2f
        sbcs r4, r5
        b 3f
2:      adcs r4, r6
3:      mov r5, r8
        add r8, r0
        mov r6, r9
        eors r6, r5
        mov r9, r6
        push {r0-r3}
        mov r0, r10
        add r0, r11
        mov r10, r0
        mov r1, r12
        eors r1, r0
        mov r12, r1
        pop {r0-r3}
        cmp r0, r3
        bhi 4f
        subs r0, #7
        b 5f
4:      adds r0, #3
5:      mov r6, r11
        adds r6, r6, r2
        mov r11, r6
        subs r7, #1
        bne compute_loop

        push {r7}
        ldr r7, =result
        stm r7!, {r0-r6}
        mov r0, r8
        mov r1, r9
        mov r2, r10
        mov r3, r11
        mov r4, r12
        mov r5, sp
        pop {r6}
        stm r7!, {r0-r6}
        mrs r0, apsr
        str r0, [r7]
        pop {r4-r7, pc}
        .pool

        .macro scramble
        push {r4-r7}
        ldr r0, =0xDEADBEEF
        mov r1, r0
        mov r2, r0
        mov r3, r0
        mov r12, r0
        mov r4, r0
        mov r5, r0
        mov r6, r0
        mov r7, r0
        ldr r1, =interrupts
        ldr r2, [r1]
        adds r2, #1
        str r2, [r1]
        movs r0, #0
        cmn r0, r0              /* Z set, C clear */
        pop {r4-r7}
        .endm

        .thumb_func
        .global PIT_IRQHandler
PIT_IRQHandler:
        scramble
        ldr r0, =PIT_TFLG0
        movs r1, #1
        str r1, [r0]
        bx lr
        .pool

        .thumb_func
        .global DMA0_IRQHandler
DMA0_IRQHandler:
        scramble
        bx lr
        .pool
