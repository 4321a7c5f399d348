// Conversions between keys and hex digit values.
#include "game/game.h"

extern "C" UInt8 ASCII_To_Int(Int8 ascii) {
  UInt8 intValue = 0;
  const auto code = static_cast<UInt8>(ascii);
  if (code >= '0' && code <= '9') {
    intValue = static_cast<UInt8>(code - 0x30U);
  } else if (code >= 'A' && code <= 'F') {
    intValue = static_cast<UInt8>(code - 0x37U);
  } else if (code >= 'a' && code <= 'f') {
    intValue = static_cast<UInt8>(code - 0x57U);
  }
  return intValue;
}

extern "C" Int8 int_To_ASCII(UInt8 intValue) {
  Int8 ascii = '0';
  if (intValue <= 9) {
    ascii = static_cast<Int8>(intValue + 0x30U);
  } else if (intValue <= 15) {
    ascii = static_cast<Int8>(intValue + 0x37U);
  }
  return ascii;
}
