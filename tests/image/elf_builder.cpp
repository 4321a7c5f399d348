#include "tests/image/elf_builder.h"

#include <algorithm>
#include <iterator>

namespace quillop::test {
namespace {

void Append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8U * i)));
  }
}

void Append16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8U));
}

std::uint32_t AddString(std::vector<std::uint8_t>& table, const std::string& text) {
  const auto index = static_cast<std::uint32_t>(table.size());
  table.insert(table.end(), text.begin(), text.end());
  table.push_back(0);
  return index;
}

struct SectionHeader {
  std::uint32_t name, type, flags, addr, offset, size, link, info, align, entsize;
};

}  // namespace

void Put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
  bytes.at(offset) = static_cast<std::uint8_t>(value);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8U);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  Put16(bytes, offset, static_cast<std::uint16_t>(value));
  Put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16U));
}

std::vector<std::uint8_t> BuildElf(const std::vector<TestSegment>& segments, const std::vector<TestSymbol>& symbols,
                                   std::uint32_t entry, ElfLayout* layout) {
  ElfLayout where;
  std::vector<std::uint8_t> out(52 + 32 * segments.size(), 0);

  std::vector<std::uint32_t> segment_offsets;
  for (const auto& segment : segments) {
    segment_offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), segment.bytes.begin(), segment.bytes.end());
  }

  std::vector<std::uint8_t> strtab{0};
  std::vector<std::uint8_t> symtab(16, 0);  // the null symbol
  for (const auto& symbol : symbols) {
    Append32(symtab, AddString(strtab, symbol.name));
    Append32(symtab, symbol.value);
    Append32(symtab, symbol.size);
    symtab.push_back(static_cast<std::uint8_t>((symbol.bind << 4U) | symbol.type));
    symtab.push_back(0);
    Append16(symtab, symbol.shndx);
  }
  std::vector<std::uint8_t> shstrtab{0};
  const std::uint32_t text_name = AddString(shstrtab, ".text");
  const std::uint32_t strtab_name = AddString(shstrtab, ".strtab");
  const std::uint32_t symtab_name = AddString(shstrtab, ".symtab");
  const std::uint32_t shstrtab_name = AddString(shstrtab, ".shstrtab");

  const auto strtab_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), strtab.begin(), strtab.end());
  where.symtab_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), symtab.begin(), symtab.end());
  const auto shstrtab_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), shstrtab.begin(), shstrtab.end());
  while (out.size() % 4 != 0) {
    out.push_back(0);
  }

  const std::uint32_t text_addr = segments.empty() ? 0 : segments[0].vaddr;
  const std::uint32_t text_offset = segments.empty() ? 0 : segment_offsets[0];
  const auto text_size = static_cast<std::uint32_t>(segments.empty() ? 0 : segments[0].bytes.size());
  const std::vector<SectionHeader> headers = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {text_name, 1, 0x6, text_addr, text_offset, text_size, 0, 0, 4, 0},
      {strtab_name, 3, 0, 0, strtab_offset, static_cast<std::uint32_t>(strtab.size()), 0, 0, 1, 0},
      {symtab_name, 2, 0, 0, where.symtab_offset, static_cast<std::uint32_t>(symtab.size()), 2, 1, 4, 16},
      {shstrtab_name, 3, 0, 0, shstrtab_offset, static_cast<std::uint32_t>(shstrtab.size()), 0, 0, 1, 0},
  };
  where.shoff = static_cast<std::uint32_t>(out.size());
  where.symtab_section = 3;
  where.shstrtab_section = 4;
  for (const auto& h : headers) {
    for (std::uint32_t field : {h.name, h.type, h.flags, h.addr, h.offset, h.size, h.link, h.info, h.align, h.entsize}) {
      Append32(out, field);
    }
  }

  const std::uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
  std::copy(std::begin(ident), std::end(ident), out.begin());
  Put16(out, 16, 2);   // ET_EXEC
  Put16(out, 18, 40);  // EM_ARM
  Put32(out, 20, 1);
  Put32(out, 24, entry);
  Put32(out, 28, where.phoff);
  Put32(out, 32, where.shoff);
  Put32(out, 36, 0x05000200);
  Put16(out, 40, 52);
  Put16(out, 42, 32);
  Put16(out, 44, static_cast<std::uint16_t>(segments.size()));
  Put16(out, 46, 40);
  Put16(out, 48, static_cast<std::uint16_t>(headers.size()));
  Put16(out, 50, static_cast<std::uint16_t>(where.shstrtab_section));

  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::size_t at = 52 + 32 * i;
    const auto filesz = static_cast<std::uint32_t>(segments[i].bytes.size());
    Put32(out, at, 1);  // PT_LOAD
    Put32(out, at + 4, segment_offsets[i]);
    Put32(out, at + 8, segments[i].vaddr);
    Put32(out, at + 12, segments[i].paddr);
    Put32(out, at + 16, filesz);
    Put32(out, at + 20, filesz + segments[i].extra_memsz);
    Put32(out, at + 24, 0x5);
    Put32(out, at + 28, 4);
  }
  if (layout != nullptr) {
    *layout = where;
  }
  return out;
}

}  // namespace quillop::test
