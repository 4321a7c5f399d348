// The four C memory routines, which GCC may call even in freestanding code
// (an aggregate cleared with {} becomes a memset call). There is no C
// library in the image, so the board provides them.
#pragma once

#include <stddef.h>

extern "C" {
void* memset(void* destination, int value, size_t length);
void* memcpy(void* destination, const void* source, size_t length);
void* memmove(void* destination, const void* source, size_t length);
int memcmp(const void* left, const void* right, size_t length);
}
