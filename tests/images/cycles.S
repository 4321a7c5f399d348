/* Known instruction sequences between pairs of labels, for the cycle
 * model's tests, and a busy arithmetic loop for the benchmark.
 * spin_magic = 'SPIN' and spin_count = N: run the sequences and N
 * iterations of the loop, then return; otherwise spin forever. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb

        .section .noinit, "aw", %nobits
        .align 2
        .global spin_magic, spin_count
spin_magic: .space 4
spin_count: .space 4

        .bss
        .align 2
buffer: .space 16

        .text
        .thumb_func
        .global image_main
image_main:
        push {r4-r7, lr}
        ldr r0, =spin_magic
        ldr r1, [r0]
        ldr r2, =0x5350494E
        cmp r1, r2
        beq sequences
        ldr r0, =0x7FFFFFFF
        b spin_begin

sequences:
        .global seq_alu_begin, seq_alu_end
seq_alu_begin:                  /* 1 each: 6 */
        movs r1, #3
        adds r1, r1, #4
        lsls r1, r1, #2
        muls r1, r1, r1
        eors r1, r1
        mvns r1, r1
seq_alu_end:
        .global seq_mem_begin, seq_mem_end
seq_mem_begin:                  /* 2 + 2 + 2 + 2 + (1+3) + (1+3) = 16 */
        ldr r0, =buffer
        str r1, [r0]
        ldrb r2, [r0, #1]
        strh r2, [r0, #2]
        stm r0!, {r1, r2, r3}
        subs r0, #12
        ldm r0!, {r1, r2, r3}
seq_mem_end:                    /* the subs (1) included: 17 */
        .global seq_call_begin, seq_call_end
seq_call_begin:                 /* bl 3, leaf: push 3, movs 1, pop {pc} 3+1: 11 */
        bl leaf
seq_call_end:
        .global seq_branch_begin, seq_branch_end
seq_branch_begin:               /* cmp 1, bne not taken 1, beq taken 2, b 2: 6 */
        cmp r0, r0
        bne 1f
        beq 1f
1:      b 2f
2:
seq_branch_end:
        .global seq_bx_begin, seq_bx_end
seq_bx_begin:                   /* adr 1, adds 1, bx 2: 4 */
        adr r3, 3f
        adds r3, #1
        bx r3
        .align 2
3:
seq_bx_end:
        ldr r0, =spin_count
        ldr r0, [r0]
        .global spin_begin, spin_end
spin_begin:                     /* 1 + 3 before, 17 per iteration but 16 for the last: 17 N + 3 */
        movs r1, #0
        push {r1, r2}
1:      adds r1, r1, r0
        eors r1, r0
        lsls r2, r1, #3
        muls r2, r0, r2
        ldr r3, [sp]
        str r2, [sp]
        push {r1, r2}
        pop {r1, r2}
        subs r0, #1
        bne 1b
spin_end:
        pop {r1, r2}
        pop {r4-r7, pc}

        .thumb_func
leaf:
        push {r4, lr}
        movs r4, #1
        pop {r4, pc}
        .pool
