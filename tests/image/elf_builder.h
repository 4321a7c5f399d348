// Builds small ELF32 Arm executables in memory for the reader's tests.
//
// Layout: ELF header at 0, program headers at 52, then the segments' bytes,
// then .strtab, .symtab, .shstrtab and the section headers. Section 1 is
// ".text" over the first segment's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillop::test {

struct TestSegment {
  std::uint32_t vaddr, paddr;
  std::vector<std::uint8_t> bytes;
  std::uint32_t extra_memsz = 0;  // zero-filled bytes beyond the file bytes
};

struct TestSymbol {
  std::string name;
  std::uint32_t value, size;
  std::uint8_t type, bind;
  std::uint16_t shndx;
};

// Where the builder put things, for tests that corrupt them.
struct ElfLayout {
  std::uint32_t phoff = 52;
  std::uint32_t shoff = 0;
  std::uint32_t shstrtab_section = 0;  // index of .shstrtab
  std::uint32_t symtab_section = 0;    // index of .symtab
  std::uint32_t symtab_offset = 0;     // file offset of the symbol table
};

std::vector<std::uint8_t> BuildElf(const std::vector<TestSegment>& segments, const std::vector<TestSymbol>& symbols,
                                   std::uint32_t entry, ElfLayout* layout = nullptr);

void Put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

}  // namespace quillop::test
