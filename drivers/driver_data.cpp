// The one definition of MyData, and a global symbol for each of its fields
// so that a debugger or the virtual board can find every field by name.
#include "drivers/driver_data.h"

// Zero-initialised, but in a section with contents (not NOBITS): the start-up
// copies its all-zero image from flash like any initialised data.
__attribute__((section(".mydata"), used)) DriverData MyData = {};

#ifndef QUILLOP_HOST
// Each field symbol is MyData plus the field's offset, with the field's size.
// The static_asserts keep the numbers in the strings equal to the layout.
#define QUILLOP_FIELD_SYMBOL(field, offset, size)                                  \
  static_assert(offsetof(DriverData, field) == (offset), #field " offset");        \
  static_assert(sizeof(DriverData::field) == (size), #field " size");              \
  __asm__(".global " #field "\n\t.type " #field ", %object\n\t.set " #field        \
          ", MyData + " #offset "\n\t.size " #field ", " #size)

QUILLOP_FIELD_SYMBOL(Count, 0, 4);
QUILLOP_FIELD_SYMBOL(RunStopWatch, 4, 1);
QUILLOP_FIELD_SYMBOL(PutNumUTempString, 8, 8);
QUILLOP_FIELD_SYMBOL(TXQueueRecordStructure, 16, 18);
QUILLOP_FIELD_SYMBOL(TXQueueBuffer, 34, 80);
QUILLOP_FIELD_SYMBOL(RXQueueRecordStructure, 116, 18);
QUILLOP_FIELD_SYMBOL(RXQueueBuffer, 134, 80);
#endif
