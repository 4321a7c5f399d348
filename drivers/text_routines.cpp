// Console text routines: strings and numbers to characters for PutChar, a
// line from GetChar. Main loop only; they touch no hardware and mask nothing
// themselves (PutChar and GetChar mask around their own queue operations).
#include "drivers/text_routines.h"

#include "drivers/driver_data.h"

namespace {

constexpr Int8 kCarriageReturn = '\r';
constexpr UInt32 kEightDigitLimit = 100'000'000;  // 10^8: nine digits from here on

Int8 DigitCharacter(UInt32 digit) { return static_cast<Int8>('0' + digit); }

// Stores the value's digits in the scratch, least significant first, until the
// quotient is 0 and at least minimumDigits are stored, then prints them most
// significant first. The value is below 10^8 and minimumDigits at most 8, so
// no digit is stored beyond the scratch.
void PutDigitsViaScratch(UInt32 value, UInt32 minimumDigits) {
  UInt8* const first = MyData.PutNumUTempString;
  UInt8* digit = first;
  UInt32 stored = 0;
  do {
    UInt32 quotient = 10;
    (void)DIVU(&quotient, &value);  // divisor 10: cannot fail
    *digit = static_cast<UInt8>(value);
    ++digit;
    ++stored;
    value = quotient;
  } while (value != 0 || stored < minimumDigits);
  while (digit != first) {
    --digit;
    PutChar(DigitCharacter(*digit));
  }
}

}  // namespace

// Stops before the last place of the buffer, so at most capacity - 1
// characters. Capacity 0 is no bound: the count wraps and the string is
// printed up to its NUL.
extern "C" void PutStringSB(const Int8* string, UInt32 capacity) {
  UInt32 remaining = capacity;
  for (const Int8* next = string;; ++next) {
    const Int8 character = *next;
    if (remaining == 1) {
      return;
    }
    --remaining;
    if (character == '\0') {
      return;
    }
    PutChar(character);
  }
}

// With room for at least one character and the NUL (capacity 2 or more), the
// characters read while the buffer has room are echoed and stored; once it is
// full the rest of the line, its CR included, is read silently and dropped.
// A capacity of 1 holds only the NUL, so the whole line is read silently and
// the buffer ends up empty; a capacity of 0 holds nothing, so the line is read
// silently and nothing at all is stored.
extern "C" void GetStringSB(Int8* buffer, UInt32 capacity) {
  Int8* position = buffer;
  if (capacity >= 2) {
    UInt32 remaining = capacity;
    for (;;) {
      const Int8 character = GetChar();
      --remaining;
      PutChar(character);
      if (character == kCarriageReturn) {
        *position = '\0';
        return;
      }
      *position = character;
      ++position;
      if (remaining == 1) {
        break;
      }
    }
  }
  while (GetChar() != kCarriageReturn) {
  }
  if (capacity != 0) {
    *position = '\0';
  }
}

extern "C" void PutNumHex(UInt32 value) {
  for (int digitIndex = 0; digitIndex < 8; ++digitIndex) {
    const UInt32 digit = value >> 28U;
    value <<= 4U;
    PutChar(static_cast<Int8>(digit < 10 ? 0x30U + digit : 0x37U + digit));
  }
}

extern "C" void PutNumUB(UInt32 value) { PutNumU(value & 0xFFU); }

// Values of nine or ten digits do not fit the 8-byte scratch: one division by
// 10^8 splits off the leading one or two digits, which are printed first, and
// the eight digits of the remainder follow with their leading zeros.
extern "C" void PutNumU(UInt32 value) {
  if (value < kEightDigitLimit) {
    PutDigitsViaScratch(value, 1);
    return;
  }
  UInt32 leading = kEightDigitLimit;
  UInt32 rest = value;
  (void)DIVU(&leading, &rest);  // non-zero divisor: cannot fail
  PutDigitsViaScratch(leading, 1);
  PutDigitsViaScratch(rest, kPutNumUDigits);
}

extern "C" bool DIVU(UInt32* divisor, UInt32* dividend) {
  if (*divisor == 0) {
    return false;
  }
  UInt32 quotient = 0;
  UInt32 remainder = *dividend;
  while (remainder >= *divisor) {
    remainder -= *divisor;
    ++quotient;
  }
  *divisor = quotient;
  *dividend = remainder;
  return true;
}
