/* The board's sensor interrupt pins through PORTC and PORTD, as a firmware
 * that waits for the accelerometer's interrupts uses them. The test chooses
 * (in .noinit, before the image runs):
 *   sensor_setup  up to 12 register writes, each a word 0x00AARRVV (device
 *                 address AA, register RR, value VV), ended by a zero word;
 *   pin_pcr       the PCR of PTC5 (MMA8451Q INT1) and PTD1 (MMA8451Q INT2
 *                 and MAG3110 INT1): MUX, pull and IRQC;
 *   service       what the PORTC/PORTD handler does after it counts and
 *                 clears the pin flags: 0 nothing; 1 reads the
 *                 accelerometer's INT_SOURCE into last_source and STATUS
 *                 with OUT_X_MSB..OUT_Z_LSB in one burst (x into last_x);
 *                 2 reads F_STATUS into last_source, then F_CNT samples in
 *                 one burst from OUT_X_MSB (counted in fifo_samples, the
 *                 last one's x into last_x).
 * I2C0 is polled at F = 0x14; the main loop sleeps in WFI. setup_done
 * turns 1 once the writes are made. */
        .syntax unified
        .cpu cortex-m0plus
        .thumb
        .include "registers.inc"
        .include "serial.inc"

        .equ C1_ON,    0x80     /* IICEN */
        .equ C1_START, 0xB0     /* ... | MST | TX */
        .equ C1_RSTA,  0xB4     /* ... | RSTA */
        .equ C1_RXACK, 0xA0     /* IICEN | MST: receive, ACK */
        .equ C1_RXNAK, 0xA8     /* ... | TXAK: receive, NAK */
        .equ MMA,      0x1D
        .equ PORTC_PCR5,  0x4004B014
        .equ PORTD_PCR1,  0x4004C004
        .equ PORTD_ISFR,  0x4004C0A0

        .section .noinit, "aw", %nobits
        .align 2
        .global sensor_setup, pin_pcr, service
sensor_setup: .space 4 * 13
pin_pcr:      .space 4
service:      .space 4

        .bss
        .align 2
        .global setup_done, ptc5_count, ptd1_count, last_source, last_x
        .global fifo_samples
setup_done:   .space 4
ptc5_count:   .space 4
ptd1_count:   .space 4
last_source:  .space 4
last_x:       .space 4
fifo_samples: .space 4

        .text
        .thumb_func
        .global image_main
image_main:
        set_bits SIM_SCGC5, SCGC5_PORTC | SCGC5_PORTD
        set_bits SIM_SCGC4, SCGC4_I2C0
        ldr r1, =pin_pcr
        ldr r1, [r1]
        ldr r0, =PORTC_PCR5
        str r1, [r0]
        ldr r0, =PORTD_PCR1
        str r1, [r0]
        ldr r4, =I2C0_BASE
        movs r1, #0x14
        strb r1, [r4, #I2C_F]
        movs r1, #C1_ON
        strb r1, [r4, #I2C_C1]

        ldr r5, =sensor_setup
1:      ldr r0, [r5]
        cmp r0, #0
        beq 2f
        bl write_register
        adds r5, #4
        b 1b
2:      ldr r0, =PORTC_ISFR     /* no flag from the set-up's own edges */
        ldr r1, =0xFFFFFFFF
        str r1, [r0]
        ldr r0, =PORTD_ISFR
        str r1, [r0]
        ldr r0, =setup_done
        movs r1, #1
        str r1, [r0]
        ldr r0, =NVIC_ISER
        ldr r1, =1 << IRQ_PORTC_PORTD
        str r1, [r0]
        .global sleep_loop
sleep_loop:
        wfi
        b sleep_loop
        .pool

/* r0 = 0x00AARRVV: register RR of device AA := VV. */
write_register:
        push {r5, lr}
        mov r5, r0
        movs r1, #C1_START
        strb r1, [r4, #I2C_C1]
        lsrs r0, r5, #15        /* AA << 1: the address for a write */
        bl send
        lsrs r0, r5, #8
        uxtb r0, r0
        bl send
        uxtb r0, r5
        bl send
        movs r1, #C1_ON         /* STOP */
        strb r1, [r4, #I2C_C1]
        pop {r5, pc}

        .thumb_func
        .global PORTC_PORTD_IRQHandler
PORTC_PORTD_IRQHandler:
        push {r4-r7, lr}
        ldr r0, =PORTC_ISFR
        ldr r1, [r0]
        str r1, [r0]            /* write the flags seen back: clears them */
        lsrs r1, r1, #6         /* bit 5 (PTC5) into the carry */
        bcc 1f
        ldr r2, =ptc5_count
        ldr r3, [r2]
        adds r3, #1
        str r3, [r2]
1:      ldr r0, =PORTD_ISFR
        ldr r1, [r0]
        str r1, [r0]
        lsrs r1, r1, #2         /* bit 1 (PTD1) into the carry */
        bcc 2f
        ldr r2, =ptd1_count
        ldr r3, [r2]
        adds r3, #1
        str r3, [r2]
2:      ldr r4, =I2C0_BASE
        ldr r0, =service
        ldr r0, [r0]
        cmp r0, #1
        beq service_data_ready
        cmp r0, #2
        beq service_fifo
        pop {r4-r7, pc}

service_data_ready:
        movs r0, #0x0C          /* INT_SOURCE */
        movs r1, #1
        bl read_burst
        ldr r1, =last_source
        str r0, [r1]
        movs r0, #0x00          /* STATUS, then the six outputs */
        movs r1, #7
        bl read_burst
        pop {r4-r7, pc}

service_fifo:
        movs r0, #0x00          /* F_STATUS */
        movs r1, #1
        bl read_burst
        ldr r1, =last_source
        str r0, [r1]
        movs r1, #0x3F          /* F_CNT */
        ands r1, r0
        beq 3f
        ldr r2, =fifo_samples
        ldr r3, [r2]
        adds r3, r3, r1
        str r3, [r2]
        movs r0, #6
        muls r1, r0
        movs r0, #0x01          /* OUT_X_MSB: the burst wraps there */
        bl read_burst
3:      pop {r4-r7, pc}

/* Reads r1 (>= 1) registers of the accelerometer from r0 in one burst;
 * returns the last byte in r0. Every sixth byte counted from the first
 * OUT_X_MSB read goes with the next into last_x. */
read_burst:
        push {r5-r7, lr}
        mov r5, r0              /* the register address of the next byte */
        mov r6, r1              /* bytes left */
        movs r1, #C1_START
        strb r1, [r4, #I2C_C1]
        movs r0, #MMA << 1
        bl send
        mov r0, r5
        bl send
        movs r1, #C1_RSTA
        strb r1, [r4, #I2C_C1]
        movs r0, #(MMA << 1) + 1
        bl send
        movs r1, #C1_RXACK
        cmp r6, #1
        bne 4f
        movs r1, #C1_RXNAK
4:      strb r1, [r4, #I2C_C1]
        ldrb r0, [r4, #I2C_D]   /* dummy read: the first byte starts */
5:      bl wait
        subs r6, #1
        bne 6f
        movs r1, #C1_ON         /* STOP before the last byte's read */
        strb r1, [r4, #I2C_C1]
        ldrb r0, [r4, #I2C_D]
        bl keep_x
        pop {r5-r7, pc}
6:      cmp r6, #1
        bne 7f
        movs r1, #C1_RXNAK      /* NAK the last byte */
        strb r1, [r4, #I2C_C1]
7:      ldrb r0, [r4, #I2C_D]   /* this byte; the next starts */
        bl keep_x
        b 5b

/* r0 is the byte read from register r5: OUT_X_MSB goes into last_x's
 * upper byte, OUT_X_LSB into its lower one; r5 moves on (0x06 wraps to
 * 0x01 as the FIFO's burst does, 0x00 is followed by 0x01). */
keep_x:
        ldr r2, =last_x
        cmp r5, #1
        bne 8f
        lsls r3, r0, #8
        str r3, [r2]
8:      cmp r5, #2
        bne 9f
        ldr r3, [r2]
        orrs r3, r0
        str r3, [r2]
9:      adds r5, #1
        cmp r5, #7
        bne 10f
        movs r5, #1
10:     bx lr

send:   strb r0, [r4, #I2C_D]
/* Until IICIF, then clears it (write one). */
wait:   ldrb r2, [r4, #I2C_S]
        movs r3, #0x02
        tst r2, r3
        beq wait
        strb r3, [r4, #I2C_S]
        bx lr
        .pool
