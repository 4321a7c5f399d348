// Reset entry, the vector table, the fault handlers and the flash
// configuration field of the MKL46Z256.
//
// Static constructors: none run. The firmware has no object that needs one,
// and the linker script fails the link if .init_array or .preinit_array is
// ever non-empty, so nothing is silently skipped.
#include <stddef.h>
#include <stdint.h>

#include "board/vectors.h"

extern "C" {

// The top of Stack_Mem, placed by the linker script. The reserved-looking
// names __initial_sp and __Vectors are the ones debuggers and tools expect.
extern const uint32_t __initial_sp;  // NOLINT(bugprone-reserved-identifier)

[[noreturn]] void Reset_Handler(void);
void Default_Handler(void);

// The stop handlers are not declared noreturn: the interrupt handlers that
// alias Default_Handler are ordinary functions that return.
// Every device interrupt falls through to Default_Handler unless a module
// defines its handler (the console driver: UART0, the stopwatch: PIT).
// The aliases are made by the assembler (a weak Thumb symbol at
// Default_Handler's address), so the C++ declarations in board/vectors.h
// stay plain ones that a firmware's handler definition matches.
#define QUILLOP_WEAK_IRQ(name) __asm__(".weak " #name "\n.thumb_set " #name ", Default_Handler\n")
QUILLOP_WEAK_IRQ(DMA0_IRQHandler);
QUILLOP_WEAK_IRQ(DMA1_IRQHandler);
QUILLOP_WEAK_IRQ(DMA2_IRQHandler);
QUILLOP_WEAK_IRQ(DMA3_IRQHandler);
QUILLOP_WEAK_IRQ(FTFA_IRQHandler);
QUILLOP_WEAK_IRQ(LVD_LVW_IRQHandler);
QUILLOP_WEAK_IRQ(LLWU_IRQHandler);
QUILLOP_WEAK_IRQ(I2C0_IRQHandler);
QUILLOP_WEAK_IRQ(I2C1_IRQHandler);
QUILLOP_WEAK_IRQ(SPI0_IRQHandler);
QUILLOP_WEAK_IRQ(SPI1_IRQHandler);
QUILLOP_WEAK_IRQ(UART0_IRQHandler);
QUILLOP_WEAK_IRQ(UART1_IRQHandler);
QUILLOP_WEAK_IRQ(UART2_IRQHandler);
QUILLOP_WEAK_IRQ(ADC0_IRQHandler);
QUILLOP_WEAK_IRQ(CMP0_IRQHandler);
QUILLOP_WEAK_IRQ(TPM0_IRQHandler);
QUILLOP_WEAK_IRQ(TPM1_IRQHandler);
QUILLOP_WEAK_IRQ(TPM2_IRQHandler);
QUILLOP_WEAK_IRQ(RTC_IRQHandler);
QUILLOP_WEAK_IRQ(RTC_Seconds_IRQHandler);
QUILLOP_WEAK_IRQ(PIT_IRQHandler);
QUILLOP_WEAK_IRQ(I2S0_IRQHandler);
QUILLOP_WEAK_IRQ(USB0_IRQHandler);
QUILLOP_WEAK_IRQ(DAC0_IRQHandler);
QUILLOP_WEAK_IRQ(TSI0_IRQHandler);
QUILLOP_WEAK_IRQ(MCG_IRQHandler);
QUILLOP_WEAK_IRQ(LPTMR0_IRQHandler);
QUILLOP_WEAK_IRQ(LCD_IRQHandler);
QUILLOP_WEAK_IRQ(PORTA_IRQHandler);
QUILLOP_WEAK_IRQ(PORTC_PORTD_IRQHandler);
#undef QUILLOP_WEAK_IRQ

}  // extern "C"

namespace kl46z {

using Handler = void (*)(void);

// The Armv6-M exception table as the core reads it: word 0 is loaded into SP
// at reset, every other word is a handler address (Thumb bit set by the
// linker) or 0 where the architecture reserves the slot.
struct VectorTable {
  const void* initial_sp;        // word 0
  Handler reset;                 // word 1
  Handler nmi;                   // word 2
  Handler hard_fault;            // word 3
  const void* reserved_4_10[7];  // words 4 to 10
  Handler svcall;                // word 11
  const void* reserved_12_13[2];  // words 12, 13
  Handler pendsv;                // word 14
  Handler systick;               // word 15
  Handler irq[32];               // words 16 to 47: IRQ 0 to 31
};

static_assert(sizeof(VectorTable) == 48 * sizeof(Handler), "the KL46Z table has 48 words");
static_assert(offsetof(VectorTable, svcall) == 11 * sizeof(Handler), "SVCall is word 11");
static_assert(offsetof(VectorTable, irq) == 16 * sizeof(Handler), "IRQ 0 is word 16");

}  // namespace kl46z

extern "C" const kl46z::VectorTable __Vectors;  // NOLINT(bugprone-reserved-identifier)

// The core fetches this from address 0; the linker script keeps it there.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
__attribute__((section(".vectors"), used)) const kl46z::VectorTable __Vectors = {
    &__initial_sp,
    Reset_Handler,
    NMI_Handler,
    HardFault_Handler,
    {},
    SVC_Handler,
    {},
    PendSV_Handler,
    SysTick_Handler,
    {
        DMA0_IRQHandler,         // IRQ 0
        DMA1_IRQHandler,         // IRQ 1
        DMA2_IRQHandler,         // IRQ 2
        DMA3_IRQHandler,         // IRQ 3
        Default_Handler,         // IRQ 4: reserved on this device
        FTFA_IRQHandler,         // IRQ 5: flash memory
        LVD_LVW_IRQHandler,      // IRQ 6: low-voltage detect and warning
        LLWU_IRQHandler,         // IRQ 7: low-leakage wake-up
        I2C0_IRQHandler,         // IRQ 8
        I2C1_IRQHandler,         // IRQ 9
        SPI0_IRQHandler,         // IRQ 10
        SPI1_IRQHandler,         // IRQ 11
        UART0_IRQHandler,        // IRQ 12: the console
        UART1_IRQHandler,        // IRQ 13
        UART2_IRQHandler,        // IRQ 14
        ADC0_IRQHandler,         // IRQ 15
        CMP0_IRQHandler,         // IRQ 16
        TPM0_IRQHandler,         // IRQ 17
        TPM1_IRQHandler,         // IRQ 18
        TPM2_IRQHandler,         // IRQ 19
        RTC_IRQHandler,          // IRQ 20: alarm
        RTC_Seconds_IRQHandler,  // IRQ 21
        PIT_IRQHandler,          // IRQ 22: the stopwatch tick
        I2S0_IRQHandler,         // IRQ 23
        USB0_IRQHandler,         // IRQ 24
        DAC0_IRQHandler,         // IRQ 25
        TSI0_IRQHandler,         // IRQ 26
        MCG_IRQHandler,          // IRQ 27
        LPTMR0_IRQHandler,       // IRQ 28
        LCD_IRQHandler,          // IRQ 29
        PORTA_IRQHandler,        // IRQ 30
        PORTC_PORTD_IRQHandler,  // IRQ 31
    },
};

// Flash configuration field, read by the flash controller at every reset.
// A wrong FSEC byte can secure the chip, and with mass erase disabled as
// well, lock it for good: the image checks and tools/flash verify it again.
namespace {

constexpr uint8_t kFsec = 0xFE;
constexpr unsigned kFsecSec = kFsec & 0x03U;            // 0b10: unsecured
constexpr unsigned kFsecMeen = (kFsec >> 4) & 0x03U;    // 0b10 would disable mass erase
constexpr unsigned kFsecKeyen = (kFsec >> 6) & 0x03U;   // 0b10 would enable the backdoor key
static_assert(kFsecSec == 0x2U, "FSEC must leave the device unsecured");
static_assert(kFsecMeen != 0x2U, "FSEC must keep mass erase enabled");
static_assert(kFsecKeyen != 0x2U, "the backdoor key stays disabled");

}  // namespace

extern "C" const uint8_t FlashConfigField[16];
__attribute__((section(".flash_config"), used)) const uint8_t FlashConfigField[16] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 0x400-0x407 backdoor key: never compared
    0xFF,   // 0x408 FPROT3: no region write-protected
    0xFF,   // 0x409 FPROT2
    0xFF,   // 0x40A FPROT1
    0xFF,   // 0x40B FPROT0
    kFsec,  // 0x40C FSEC: SEC=10 unsecured, FSLACC=11, MEEN=11, KEYEN=11
    0xFF,   // 0x40D FOPT: every boot option at its erased default
    0xFF,   // 0x40E reserved
    0xFF,   // 0x40F reserved
};

// Reset: clocks first, then the RAM the drivers rely on, then main.
//
// The RAM preparation runs in registers only. The zero fill covers all of
// Stack_Mem, so nothing may live on the stack while it runs; SP is set to
// the top of the (now zero) stack only afterwards. Both loops move whole
// words: the linker script asserts that every bound is word-aligned.
__attribute__((naked, noreturn)) void Reset_Handler(void) {
  __asm__ volatile(
      // GCC hands Thumb-1 inline assembly over in divided syntax.
      "  .syntax unified\n"
      "  bl    SystemInit\n"
      // MyData: copy its image from flash.
      "  ldr   r0, =__mydata_load\n"
      "  ldr   r1, =__mydata_start\n"
      "  ldr   r2, =__mydata_end\n"
      "1:\n"
      "  cmp   r1, r2\n"
      "  bhs   2f\n"
      "  ldr   r3, [r0]\n"
      "  str   r3, [r1]\n"
      "  adds  r0, r0, #4\n"
      "  adds  r1, r1, #4\n"
      "  b     1b\n"
      "2:\n"
      // The run time's work area and the whole stack: zero.
      "  ldr   r1, =__zero_fill_start\n"
      "  ldr   r2, =__zero_fill_end\n"
      "  movs  r3, #0\n"
      "3:\n"
      "  cmp   r1, r2\n"
      "  bhs   4f\n"
      "  str   r3, [r1]\n"
      "  adds  r1, r1, #4\n"
      "  b     3b\n"
      "4:\n"
      "  ldr   r0, =__initial_sp\n"
      "  mov   sp, r0\n"
      "  bl    main\n"
      // main never returns; if it did, stop here rather than run off.
      "5:\n"
      "  b     5b\n"
      "  .ltorg\n");
}

// Faults and unexpected exceptions stop the system where it is: the
// terminal and LEDs keep their state until the next reset. The system
// handlers are weak so that a firmware with a SysTick tick or an RTOS's
// SVC and PendSV can define its own; Default_Handler is not.
#define QUILLOP_STOP_HANDLER(name) \
  __attribute__((naked, weak)) void name(void) { __asm__ volatile("b ."); }
QUILLOP_STOP_HANDLER(NMI_Handler)
QUILLOP_STOP_HANDLER(HardFault_Handler)
QUILLOP_STOP_HANDLER(SVC_Handler)
QUILLOP_STOP_HANDLER(PendSV_Handler)
QUILLOP_STOP_HANDLER(SysTick_Handler)
#undef QUILLOP_STOP_HANDLER

__attribute__((naked)) void Default_Handler(void) { __asm__ volatile("b ."); }
