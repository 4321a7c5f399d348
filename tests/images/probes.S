/* Loads from a list of peripheral addresses, each of its width, noting for
 * each whether the bus answered or the load took a HardFault. The test
 * fills `probes` (the count, then address and width, 1, 2 or 4, per probe)
 * before the image runs; `outcome` gets one word per probe: 0 answered,
 * 1 bus fault. Every SIM clock gate is set first. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"

        .equ MAX_PROBES, 96

        .section .noinit, "aw", %nobits
        .align 2
        .global probes
probes: .space 4 * (1 + 2 * MAX_PROBES)

        .bss
        .align 2
        .global outcome
outcome: .space 4 * MAX_PROBES
fault_seen: .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        push {r4-r7, lr}
        ldr r0, =SIM_SCGC4
        ldr r1, =0xFFFFFFFF
        str r1, [r0]            /* SCGC4..SCGC7 */
        str r1, [r0, #4]
        str r1, [r0, #8]
        str r1, [r0, #12]
        ldr r4, =probes
        ldr r5, [r4]
        adds r4, #4
        ldr r6, =outcome
        ldr r7, =fault_seen
next:
        cmp r5, #0
        beq done
        ldr r0, [r4]
        ldr r1, [r4, #4]
        movs r2, #0
        str r2, [r7]
        cmp r1, #1
        bne 1f
        ldrb r2, [r0]           /* each load is 16 bits: the handler steps over it */
        b 3f
1:      cmp r1, #2
        bne 2f
        ldrh r2, [r0]
        b 3f
2:      ldr r2, [r0]
3:      ldr r2, [r7]
        str r2, [r6]
        adds r4, #8
        adds r6, #4
        subs r5, #1
        b next
done:
        pop {r4-r7, pc}
        .pool

/* A bus fault on a probe's load: note it and return past the load. */
        .thumb_func
        .global HardFault_Handler
HardFault_Handler:
        ldr r0, [sp, #24]       /* the stacked PC: the load */
        adds r0, #2
        str r0, [sp, #24]
        ldr r0, =fault_seen
        movs r1, #1
        str r1, [r0]
        bx lr
        .pool
