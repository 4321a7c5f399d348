#include "sim/chip/register_file.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quillop::sim {
namespace {

std::uint32_t SizeMask(unsigned size) { return size >= 4 ? 0xFFFFFFFFU : (1U << (8U * size)) - 1U; }

}  // namespace

RegisterFile::RegisterFile(PeripheralContext& context, RegisterMap map,
                           std::function<bool()> gate_on)
    : context_(context), map_(std::move(map)), gate_on_(std::move(gate_on)) {
  owner_.assign(map_.size, -1);
  for (std::size_t i = 0; i < map_.registers.size(); ++i) {
    const RegisterDefinition& definition = map_.registers[i];
    if (definition.offset % definition.size != 0 || definition.offset + definition.size > map_.size) {
      throw std::logic_error(map_.name + "_" + definition.name + " lies outside its window or unaligned");
    }
    for (unsigned b = 0; b < definition.size; ++b) {
      if (owner_[definition.offset + b] >= 0) {
        throw std::logic_error(map_.name + "_" + definition.name + " overlaps another register");
      }
      owner_[definition.offset + b] = static_cast<std::int16_t>(i);
    }
    full_names_.push_back((map_.prefix.empty() ? map_.name : map_.prefix) + "_" + definition.name);
  }
  reset();
}

void RegisterFile::reset() {
  values_.resize(map_.registers.size());
  std::transform(map_.registers.begin(), map_.registers.end(), values_.begin(),
                 [](const RegisterDefinition& r) { return r.reset & SizeMask(r.size); });
}

bool RegisterFile::clock_enabled() const {
  return !map_.gate.has_value() || !gate_on_ || gate_on_();
}

int RegisterFile::register_at(std::uint32_t offset) const {
  return offset < owner_.size() ? owner_[offset] : -1;
}

bool RegisterFile::decodes(std::uint32_t offset, unsigned width) const {
  bool any = false;
  for (unsigned b = 0; b < width; ++b) {
    const int index = register_at(offset + b);
    if (index < 0) {
      continue;
    }
    if ((map_.registers[static_cast<std::size_t>(index)].widths & width) == 0) {
      return false;
    }
    any = true;
  }
  return any;
}

std::uint32_t RegisterFile::read(std::uint32_t offset, unsigned width) {
  report_first_use();
  std::uint32_t value = 0;
  for (unsigned b = 0; b < width; ++b) {
    const int index = register_at(offset + b);
    if (index < 0) {
      continue;
    }
    const auto i = static_cast<std::size_t>(index);
    const unsigned lane = offset + b - map_.registers[i].offset;
    value |= ((values_[i] >> (8U * lane)) & 0xFFU) << (8U * b);
  }
  return value;
}

void RegisterFile::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  report_first_use();
  // Gather the access's bytes per register, then apply each register's rule
  // once.
  for (unsigned b = 0; b < width;) {
    const int index = register_at(offset + b);
    if (index < 0) {
      ++b;
      continue;
    }
    const auto i = static_cast<std::size_t>(index);
    const RegisterDefinition& definition = map_.registers[i];
    std::uint32_t covered = 0;
    std::uint32_t written = 0;
    for (; b < width && register_at(offset + b) == index; ++b) {
      const unsigned lane = offset + b - definition.offset;
      covered |= 0xFFU << (8U * lane);
      written |= ((value >> (8U * b)) & 0xFFU) << (8U * lane);
    }
    std::uint32_t next = values_[i];
    next = (next & ~(definition.writable & covered)) | (written & definition.writable & covered);
    next &= ~(written & definition.w1c & covered);
    next &= ~(~written & definition.w0c & covered);
    values_[i] = next & SizeMask(definition.size);
  }
}

std::string_view RegisterFile::register_name(std::uint32_t offset) const {
  const int index = register_at(offset);
  return index < 0 ? std::string_view{} : full_names_[static_cast<std::size_t>(index)];
}

std::uint32_t RegisterFile::value_at(std::uint32_t offset) const {
  const int index = register_at(offset);
  return index < 0 ? 0 : values_[static_cast<std::size_t>(index)];
}

void RegisterFile::set_value_at(std::uint32_t offset, std::uint32_t value) {
  const int index = register_at(offset);
  if (index < 0) {
    throw std::logic_error(map_.name + ": no register at offset " + std::to_string(offset));
  }
  const auto i = static_cast<std::size_t>(index);
  values_[i] = value & SizeMask(map_.registers[i].size);
}

void RegisterFile::report_first_use() {
  if (reported_ || map_.functional) {
    return;
  }
  reported_ = true;
  context_.observer().on_warning(map_.name +
                                 " has no functional model on this board: registers only");
}

}  // namespace quillop::sim
