/* DMA0 channel 0 on the DMAMUX source the test chooses (dma_chcfg, the
 * whole CHCFG0), cycle steal, four 32-bit transfers from dma_sar into
 * dma_values. The request sources it sets going:
 *  - TPM0..TPM2 on the FLL clock, DMA on every channel (software compare,
 *    CnV = 100 × (n + 1)) and on the overflow; TPM0 and TPM1 count to MOD
 *    999, TPM2 to 0xFFFF;
 *  - ADC0 converting VREFH continuously (8-bit) with DMAEN;
 *  - PTA12, PTC3 and PTD2 with IRQC = dma_irqc, each given dma_edges
 *    pulses of its pull-up (a rising, then a falling edge).
 * It waits for DONE (or gives up after about 1.5 M cycles), leaves
 * DMA_DSR_BCR0 in dma_status and returns. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "serial.inc"

        .equ DCR_TAKE,     0x60080080  /* ERQ CS DINC, 32-bit both, D_REQ */
        .equ SCGC6_TPMS,   7 << 24     /* TPM0..TPM2 */
        .equ TPM_CNT,      0x04
        .equ TPM_C0SC,     0x0C
        .equ TPM_C0V,      0x10
        .equ ADC_SC2,      0x20
        .equ PORTA_PCR12,  0x40049030
        .equ PORTD_PCR2,   0x4004C008

        .section .noinit, "aw", %nobits
        .align 2
        .global dma_chcfg, dma_sar, dma_irqc, dma_edges
dma_chcfg: .space 4
dma_sar:   .space 4
dma_irqc:  .space 4
dma_edges: .space 4

        .bss
        .align 2
        .global dma_values, dma_status
dma_values: .space 16
dma_status: .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        push {r4-r7, lr}
        set_bits SIM_SOPT2, 0x01000000          /* TPMSRC = 1: MCGFLLCLK */
        set_bits SIM_SCGC5, SCGC5_PORTA | SCGC5_PORTC | SCGC5_PORTD
        set_bits SIM_SCGC6, SCGC6_DMAMUX | SCGC6_TPMS | SCGC6_ADC0

        ldr r4, =DMA_SAR0
        ldr r1, =dma_sar
        ldr r1, [r1]
        str r1, [r4, #DMA_SAR]
        ldr r1, =dma_values
        str r1, [r4, #DMA_DAR]
        movs r1, #16
        str r1, [r4, #DMA_DSR_BCR]
        ldr r1, =DCR_TAKE
        str r1, [r4, #DMA_DCR]
        ldr r0, =DMAMUX0_BASE
        ldr r1, =dma_chcfg
        ldr r1, [r1]
        strb r1, [r0]

        ldr r0, =TPM0_BASE
        movs r1, #6
        ldr r2, =999
        bl start_tpm
        ldr r0, =TPM0_BASE + 0x1000
        movs r1, #2
        ldr r2, =999
        bl start_tpm
        ldr r0, =TPM0_BASE + 0x2000
        movs r1, #2
        ldr r2, =0xFFFF
        bl start_tpm

        ldr r0, =ADC0_BASE
        movs r1, #0
        str r1, [r0, #ADC_CFG1]  /* 8-bit, bus clock */
        movs r1, #0x04           /* DMAEN */
        str r1, [r0, #ADC_SC2]
        movs r1, #0x08           /* ADCO: continuous */
        str r1, [r0, #ADC_SC3]
        movs r1, #29             /* VREFH */
        str r1, [r0, #ADC_SC1A]

        ldr r0, =PORTA_PCR12
        bl pulse_pin
        ldr r0, =PORTC_PCR3
        bl pulse_pin
        ldr r0, =PORTD_PCR2
        bl pulse_pin

        ldr r5, =250000          /* about 1.5 M cycles */
1:      ldrb r0, [r4, #DMA_DSR]
        lsls r0, r0, #31         /* DONE */
        bne 2f
        subs r5, #1
        bne 1b
2:      ldr r0, [r4, #DMA_DSR_BCR]
        ldr r1, =dma_status
        str r0, [r1]
        pop {r4-r7, pc}

/* r0 = TPM base, r1 = channels, r2 = MOD: every channel in software
 * compare at 100 × (n + 1) with DMA, then the counter with DMA on TOF. */
start_tpm:
        str r2, [r0, #TPM_MOD]
        movs r3, r0
        movs r2, #100
3:      movs r7, #0x11           /* MSA | DMA */
        str r7, [r3, #TPM_C0SC]
        str r2, [r3, #TPM_C0V]
        adds r2, #100
        adds r3, #8
        subs r1, #1
        bne 3b
        ldr r1, =0x108           /* DMA | CMOD = 1 */
        str r1, [r0, #TPM_SC]
        bx lr

/* r0 = a PCR: GPIO with IRQC = dma_irqc, then dma_edges pulses of the
 * pull-up (PE | PS on, then off). */
pulse_pin:
        ldr r1, =dma_irqc
        ldr r1, [r1]
        lsls r1, r1, #16
        movs r2, #1
        lsls r2, r2, #8          /* MUX = 1 */
        orrs r1, r2
        str r1, [r0]
        ldr r6, =dma_edges
        ldr r6, [r6]
        cmp r6, #0
        beq 5f
        movs r2, #3              /* PE | PS */
4:      orrs r1, r2
        str r1, [r0]
        bics r1, r2
        str r1, [r0]
        subs r6, #1
        bne 4b
5:      bx lr
        .pool

        .align 2
        .global dma_pattern
dma_pattern: .word 0x5A5AA5A5
