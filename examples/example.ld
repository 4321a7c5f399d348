/* Memory layout of the example firmwares on the MKL46Z256.
 *
 * The same start-up as the game (board/): the vector table at 0, the
 * start-up code from 0xC0, the flash configuration field at 0x400, all other
 * code and constants from 0x410. Unlike the game, an example keeps ordinary
 * initialised and zeroed globals: the start-up copies [__mydata_start,
 * __mydata_end) from flash and zeroes [__zero_fill_start, __zero_fill_end),
 * here all of .data, then .bss and the stack. Both SRAM blocks are one range.
 */

ENTRY(Reset_Handler)
EXTERN(__Vectors Reset_Handler FlashConfigField)

MEMORY
{
  VECTORS      (rx)  : ORIGIN = 0x00000000, LENGTH = 0xC0
  FLASH_LOW    (rx)  : ORIGIN = 0x000000C0, LENGTH = 0x400 - 0xC0
  FLASH_CONFIG (r)   : ORIGIN = 0x00000400, LENGTH = 16
  FLASH        (rx)  : ORIGIN = 0x00000410, LENGTH = 256K - 0x410
  SRAM         (rwx) : ORIGIN = 0x1FFFE000, LENGTH = 32K
}

SECTIONS
{
  .vectors :
  {
    KEEP(*(.vectors))
  } > VECTORS

  .startup :
  {
    *libquillop_board.a:*(.text .text.*)
    *libquillop_board.a:*(.rodata .rodata.*)
  } > FLASH_LOW

  .flash_config :
  {
    KEEP(*(.flash_config))
  } > FLASH_CONFIG

  .text :
  {
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.glue_7 .glue_7t .vfp11_veneer .v4_bx .iplt .rel.iplt)
  } > FLASH

  .ARM.exidx :
  {
    *(.ARM.exidx .ARM.exidx.* .gnu.linkonce.armexidx.*)
  } > FLASH

  /* No static constructors run: the link fails rather than skip one. */
  .init_array :
  {
    KEEP(*(.preinit_array .init_array .init_array.* .ctors .ctors.*))
    KEEP(*(.fini_array .fini_array.* .dtors .dtors.*))
  } > FLASH
  ASSERT(SIZEOF(.init_array) == 0, "an example must not need static constructors")

  /* RAM code (.ramfunc) comes with the data: the flash examples run their
   * flash commands from SRAM, as the flash controller requires. */
  .data : ALIGN(4)
  {
    __mydata_start = .;
    *(.data .data.* .ramfunc .ramfunc.* .igot.plt)
    . = ALIGN(4);
    __mydata_end = .;
  } > SRAM AT > FLASH
  __mydata_load = LOADADDR(.data);

  .bss (NOLOAD) : ALIGN(4)
  {
    __zero_fill_start = .;
    *(.bss .bss.* COMMON .noinit .noinit.*)
    . = ALIGN(8);
  } > SRAM

  .stack (NOLOAD) : ALIGN(8)
  {
    Stack_Mem = .;
    . += 2048;
    __initial_sp = .;
    __zero_fill_end = .;
  } > SRAM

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
