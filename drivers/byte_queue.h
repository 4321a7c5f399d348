// The byte queue: a first-in, first-out ring over storage its owner provides.
// Private to the driver module; the serial console keeps two of them.
//
// No operation waits, allocates or takes a lock. A record shared between the
// main loop and a handler is used by the main loop only with interrupts
// masked around each single Enqueue or Dequeue (Enqueue and Dequeue both
// update NumberEnqueued in several separate accesses).
#pragma once

#include "drivers/drivers.h"

// The record of one queue: four addresses, then two 8-bit counts, 18 bytes
// with no padding. InPointer equals OutPointer both when the queue is empty
// and when it is full; NumberEnqueued alone tells the two apart, so every
// byte of the storage is usable.
//
// The record is packed so that it is 18 bytes and its storage can follow it
// directly, as the memory map expects. Packing alone would make the compiler
// assume alignment 1 and split every address field into four byte accesses;
// the operations therefore tell it that the record itself sits on a 4-byte
// boundary, so each address field is one aligned 32-bit load or store.
struct __attribute__((packed)) QueueRecord {
  UInt8* InPointer;    // where Enqueue stores the next byte
  UInt8* OutPointer;   // where Dequeue takes the next byte from
  UInt8* BufferStart;  // the first byte of the storage
  UInt8* BufferPast;   // the first address after the storage
  UInt8 BufferSize;    // the capacity
  UInt8 NumberEnqueued;
};

inline constexpr UInt8 kMaxQueueCapacity = 255;

#ifndef QUILLOP_HOST
static_assert(sizeof(QueueRecord) == 18, "queue record is four words and two bytes");
#endif

extern "C" {

// Every record passed in must be 4-byte aligned (see QueueRecord).

// Makes the record describe an empty queue over the storage; the storage is
// neither read nor cleared. The caller passes at least capacity bytes of
// storage. Capacity 0 gives a queue that refuses everything; a capacity above
// kMaxQueueCapacity, which does not fit BufferSize, is taken as that maximum.
void InitQueue(UInt8* storage, QueueRecord* record, UInt32 capacity);

// Adds the byte at the tail. False when the queue was full (nothing changed).
[[nodiscard]] bool Enqueue(UInt8 byte, QueueRecord* record);

// Removes the byte at the head into *byte. False when the queue was empty:
// nothing changed and *byte is left unwritten.
[[nodiscard]] bool Dequeue(QueueRecord* record, UInt8* byte);

}  // extern "C"
