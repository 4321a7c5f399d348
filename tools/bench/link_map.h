// What the GNU linker's map file says each module put into the image: the
// input sections of every output section, summed by module and by kind.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace quillop::bench {

struct ModuleSize {
  std::uint32_t text = 0;    // code
  std::uint32_t rodata = 0;  // constants, the vector table, the flash configuration field
  std::uint32_t data = 0;    // initialised data (its image is stored in flash)
  std::uint32_t bss = 0;     // zero-filled data, stack and run-time work area
};

// By module: "game.cpp" for an object of ours, "libgcc.a" for every member
// of a library (its members listed in `members`).
struct LinkMap {
  std::map<std::string, ModuleSize> modules;
  std::map<std::string, std::string> members;  // library -> its members, comma separated
};

// Reads the input-section lines of a map file's memory map.
LinkMap ParseLinkMap(const std::string& text);

}  // namespace quillop::bench
