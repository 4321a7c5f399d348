# The firmware image: quillop.elf, with quillop.bin, quillop.hex and
# quillop.map beside it and a size report after every link.
add_executable(quillop.elf)
# CMake defines WHOLE_ARCHIVE for hosted GNU platforms only; GNU ld's
# spelling is the same here.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE
  "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
# The drivers go in whole: their interrupt handlers are referenced only by
# the vector table, which already holds weak defaults for them, so a plain
# archive search would never pull a handler in from a member of its own.
target_link_libraries(quillop.elf PRIVATE
  quillop_main
  quillop_game
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,quillop_drivers>"
  quillop_board)
quillop_warnings(quillop.elf)
target_link_options(quillop.elf PRIVATE
  -nostdlib -nostartfiles
  -T${QUILLOP_LINKER_SCRIPT}
  -Wl,--gc-sections
  -Wl,--orphan-handling=error
  -Wl,--fatal-warnings
  -Wl,--print-memory-usage
  -Wl,-Map=$<TARGET_FILE_DIR:quillop.elf>/quillop.map,--cref)
# Soft-float and integer division helpers; nothing else of a run time.
target_link_libraries(quillop.elf PRIVATE gcc)
set_target_properties(quillop.elf PROPERTIES LINK_DEPENDS ${QUILLOP_LINKER_SCRIPT})

# Gaps in the binary (below the flash configuration field) read as erased
# flash, exactly as programming the ELF would leave them.
add_custom_command(TARGET quillop.elf POST_BUILD
  COMMAND ${ARM_OBJCOPY} -O binary --gap-fill 0xFF $<TARGET_FILE:quillop.elf> $<TARGET_FILE_DIR:quillop.elf>/quillop.bin
  COMMAND ${ARM_OBJCOPY} -O ihex $<TARGET_FILE:quillop.elf> $<TARGET_FILE_DIR:quillop.elf>/quillop.hex
  COMMAND ${ARM_SIZE} -A -x $<TARGET_FILE:quillop.elf>
  COMMAND ${ARM_SIZE} $<TARGET_FILE:quillop.elf>
  BYPRODUCTS
    ${CMAKE_CURRENT_BINARY_DIR}/quillop.bin
    ${CMAKE_CURRENT_BINARY_DIR}/quillop.hex
    ${CMAKE_CURRENT_BINARY_DIR}/quillop.map
  VERBATIM)
