// Byte-at-a-time memory routines: the firmware's uses are a few dozen bytes
// at set-up, so small code beats speed here. This file is built with
// -fno-tree-loop-distribute-patterns, or GCC would turn these very loops
// back into calls to themselves.
#include "board/memory_routines.h"

#include <stdint.h>

extern "C" void* memset(void* destination, int value, size_t length) {
  auto* out = static_cast<uint8_t*>(destination);
  const auto byte = static_cast<uint8_t>(value);
  for (size_t i = 0; i < length; ++i) {
    out[i] = byte;
  }
  return destination;
}

extern "C" void* memcpy(void* destination, const void* source, size_t length) {
  auto* out = static_cast<uint8_t*>(destination);
  const auto* in = static_cast<const uint8_t*>(source);
  for (size_t i = 0; i < length; ++i) {
    out[i] = in[i];
  }
  return destination;
}

extern "C" void* memmove(void* destination, const void* source, size_t length) {
  auto* out = static_cast<uint8_t*>(destination);
  const auto* in = static_cast<const uint8_t*>(source);
  if (out < in) {
    for (size_t i = 0; i < length; ++i) {
      out[i] = in[i];
    }
  } else {
    // Overlap with the destination above the source: copy from the end.
    for (size_t i = length; i > 0; --i) {
      out[i - 1] = in[i - 1];
    }
  }
  return destination;
}

extern "C" int memcmp(const void* left, const void* right, size_t length) {
  const auto* a = static_cast<const uint8_t*>(left);
  const auto* b = static_cast<const uint8_t*>(right);
  for (size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  return 0;
}
