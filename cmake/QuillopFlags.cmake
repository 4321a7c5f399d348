# Compiler settings shared by every target of ours.

# Warnings are errors on both builds; the firmware code must stay quiet.
function(quillop_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wcast-align -Wdouble-promotion -Wformat=2
    -Wmissing-declarations -Wundef -Werror)
endfunction()

# Options that make host builds of firmware code behave as on the device:
# plain char is unsigned on the target, and the game's IEEE results must be
# exact, so no contraction of a*b+c into fused operations anywhere.
function(quillop_device_semantics target)
  target_compile_options(${target} PRIVATE -funsigned-char -ffp-contract=off)
endfunction()

# Freestanding firmware: no exceptions, no RTTI, no guards or destructors
# registered at run time, every function and object in its own section.
# Debug information stays in the ELF (never in the flashed bytes) so GDB
# shows sources and variables on the real board and on the virtual one.
function(quillop_firmware_options target)
  quillop_warnings(${target})
  quillop_device_semantics(${target})
  # Only here: on optimised host builds GCC 12 reports false null
  # dereferences inside libstdc++.
  target_compile_options(${target} PRIVATE -Wnull-dereference)
  target_compile_options(${target} PRIVATE
    -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-use-cxa-atexit -ffunction-sections -fdata-sections -Os -g)
endfunction()

function(quillop_sanitize target)
  if(QUILLOP_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
