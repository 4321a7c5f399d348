/* Memory layout of the Quillop firmware on the MKL46Z256.
 *
 * Flash: the vector table at 0, start-up code from 0xC0, the flash
 * configuration field fixed at 0x400, all other code and constants from
 * 0x410, then the image of MyData.
 * RAM: only the lower SRAM block, and of it only the first 0x538 bytes:
 *   0x1FFFE000  216 B  .mydata     MyData, the driver data (copied from flash)
 *   0x1FFFE0D8   96 B  .rt_work    reserved run-time work area (zeroed, unused)
 *   0x1FFFE138 1024 B  .stack      Stack_Mem, growing down from __initial_sp
 *   0x1FFFE538         __initial_sp; nothing in RAM at or above it
 * There is no heap, no .data and no .bss: the link fails if any appears.
 */

ENTRY(Reset_Handler)
/* Pull the start-up out of its archive: nothing else refers to it. */
EXTERN(__Vectors Reset_Handler FlashConfigField)

MEMORY
{
  VECTORS      (rx)  : ORIGIN = 0x00000000, LENGTH = 0xC0
  FLASH_LOW    (rx)  : ORIGIN = 0x000000C0, LENGTH = 0x400 - 0xC0
  FLASH_CONFIG (r)   : ORIGIN = 0x00000400, LENGTH = 16
  FLASH        (rx)  : ORIGIN = 0x00000410, LENGTH = 256K - 0x410
  SRAM_L       (rwx) : ORIGIN = 0x1FFFE000, LENGTH = 8K
}

SECTIONS
{
  .vectors :
  {
    KEEP(*(.vectors))
  } > VECTORS

  /* Below the configuration field: the board's own code (start-up, clocks,
   * memory routines), which is small and fixed. */
  .text_low :
  {
    *libquillop_board.a:*(.text .text.*)
    *libquillop_board.a:*(.rodata .rodata.*)
  } > FLASH_LOW

  /* Flash configuration field, read by the flash controller at reset.
   * Its bytes come from FlashConfigField in startup_MKL46Z4.cpp:
   *   0x400-0x407  backdoor comparison key  FF x8  never compared (KEYEN=11)
   *   0x408-0x40B  FPROT3..FPROT0           FF x4  no region write-protected
   *   0x40C        FSEC                     FE     SEC=10 unsecured, FSLACC=11,
   *                                                MEEN=11 mass erase enabled,
   *                                                KEYEN=11 backdoor disabled
   *   0x40D        FOPT                     FF     boot options at erased defaults
   *   0x40E-0x40F  reserved                 FF FF
   * Any other SEC value secures the chip; with MEEN=10 as well it can never
   * be erased or debugged again. */
  .flash_config :
  {
    KEEP(*(.flash_config))
  } > FLASH_CONFIG

  .text :
  {
    *(.text .text.*)
    *(.rodata .rodata.*)
    /* Linker-made stubs: empty for an all-Thumb image without ifuncs. */
    *(.glue_7 .glue_7t .vfp11_veneer .v4_bx .iplt .rel.iplt)
    . = ALIGN(4);
  } > FLASH

  /* Unwind index entries that libgcc's helpers may carry; never used. */
  .ARM.exidx :
  {
    *(.ARM.exidx .ARM.exidx.* .gnu.linkonce.armexidx.*)
  } > FLASH

  /* Static constructors and destructors: this firmware has none, and the
   * start-up runs none, so any that appeared would silently never run. */
  .init_array :
  {
    KEEP(*(.preinit_array .init_array .init_array.* .ctors .ctors.*))
    KEEP(*(.fini_array .fini_array.* .dtors .dtors.*))
  } > FLASH

  /* MyData runs at 0x1FFFE000; its image sits in flash right after the
   * code and constants, and Reset_Handler copies it word by word. */
  .mydata : ALIGN(4)
  {
    __mydata_start = .;
    KEEP(*(.mydata))
    . = ALIGN(4);
    __mydata_end = .;
  } > SRAM_L AT > FLASH
  __mydata_load = LOADADDR(.mydata);

  /* Ordinary RAM data would be neither initialised nor accounted for in the
   * fixed layout: the game keeps its state in main's locals. */
  .unplanned_ram (NOLOAD) :
  {
    *(.data .data.* .bss .bss.* COMMON .noinit .noinit.* .igot.plt)
  } > SRAM_L

  .rt_work (NOLOAD) :
  {
    __zero_fill_start = .;
    . += 96;
  } > SRAM_L

  .stack (NOLOAD) : ALIGN(8)
  {
    Stack_Mem = .;
    __heap_base = .;
    __heap_limit = __heap_base;  /* heap size 0 */
    . += 1024;
    __initial_sp = .;
    __zero_fill_end = .;
  } > SRAM_L

  .ARM.attributes 0 : { KEEP(*(.ARM.attributes)) }
  .comment 0 : { *(.comment) }
  .debug_aranges 0 : { *(.debug_aranges) }
  .debug_info 0 : { *(.debug_info .gnu.linkonce.wi.*) }
  .debug_abbrev 0 : { *(.debug_abbrev) }
  .debug_line 0 : { *(.debug_line .debug_line.* .debug_line_end) }
  .debug_frame 0 : { *(.debug_frame) }
  .debug_str 0 : { *(.debug_str) }
  .debug_loc 0 : { *(.debug_loc) }
  .debug_ranges 0 : { *(.debug_ranges) }
  .debug_line_str 0 : { *(.debug_line_str) }
  .debug_loclists 0 : { *(.debug_loclists) }
  .debug_rnglists 0 : { *(.debug_rnglists) }
  .debug_macro 0 : { *(.debug_macro) }
  .debug_str_offsets 0 : { *(.debug_str_offsets) }
  .debug_addr 0 : { *(.debug_addr) }

  /DISCARD/ : { *(.note.GNU-stack) *(.gnu_debuglink) *(.ARM.extab*) }
}

/* The layout the drivers, the game and the debugger rely on. */
ASSERT(ADDR(.vectors) == 0 && SIZEOF(.vectors) == 192, "the vector table must be 48 words at 0")
ASSERT(ADDR(.flash_config) == 0x400 && SIZEOF(.flash_config) == 16,
       "the flash configuration field must be exactly 0x400 to 0x40F")
ASSERT(SIZEOF(.init_array) == 0, "static constructors or destructors would never run")
ASSERT(ADDR(.mydata) == 0x1FFFE000 && SIZEOF(.mydata) == 216, "MyData must be 216 bytes at 0x1FFFE000")
ASSERT(__mydata_load % 4 == 0, "the MyData image must be word-aligned for the copy")
ASSERT(SIZEOF(.unplanned_ram) == 0, "no RAM data outside MyData: .data/.bss must stay empty")
ASSERT(__zero_fill_start == 0x1FFFE0D8, "the run-time work area must start at 0x1FFFE0D8")
ASSERT(Stack_Mem == 0x1FFFE138 && __initial_sp == 0x1FFFE538, "Stack_Mem must be 0x1FFFE138 to 0x1FFFE538")
ASSERT(__zero_fill_end - __zero_fill_start == 1120, "the zero fill must cover 1120 bytes")
ASSERT(__heap_base == 0x1FFFE138 && __heap_limit == __heap_base, "the heap must be empty")
