// The byte queue. The wrap is one comparison with BufferPast and fullness one
// comparison of the two counts: no arithmetic modulo the capacity.
#include "drivers/byte_queue.h"

namespace {

// The records are 4-byte aligned (MyData places them so); saying so lets the
// compiler use one word access per address field despite the packing.
QueueRecord& Aligned(QueueRecord* record) {
  return *static_cast<QueueRecord*>(__builtin_assume_aligned(record, 4));
}

}  // namespace

// A capacity above 255 is taken as 255, so that BufferPast still equals
// BufferStart plus BufferSize and nothing is stored beyond the first 255 bytes.
extern "C" void InitQueue(UInt8* storage, QueueRecord* record, UInt32 capacity) {
  QueueRecord& queue = Aligned(record);
  const UInt8 size = capacity > kMaxQueueCapacity ? kMaxQueueCapacity : static_cast<UInt8>(capacity);
  queue.BufferStart = storage;
  queue.InPointer = storage;
  queue.OutPointer = storage;
  queue.BufferPast = storage + size;
  queue.BufferSize = size;
  queue.NumberEnqueued = 0;
}

// The fields are loaded into locals before the byte is stored: a byte store
// may alias the record, and reloading them after it would lengthen the
// handler's masked section for nothing.
extern "C" bool Enqueue(UInt8 byte, QueueRecord* record) {
  QueueRecord& queue = Aligned(record);
  const UInt8 count = queue.NumberEnqueued;
  if (count == queue.BufferSize) {
    return false;
  }
  UInt8* const in = queue.InPointer;
  UInt8* const past = queue.BufferPast;
  *in = byte;
  queue.NumberEnqueued = static_cast<UInt8>(count + 1U);
  UInt8* next = in + 1;
  if (next == past) {
    next = queue.BufferStart;
  }
  queue.InPointer = next;
  return true;
}

extern "C" bool Dequeue(QueueRecord* record, UInt8* byte) {
  QueueRecord& queue = Aligned(record);
  if (queue.NumberEnqueued == 0) {
    return false;
  }
  *byte = *queue.OutPointer;
  UInt8* next = queue.OutPointer + 1;
  if (next == queue.BufferPast) {
    next = queue.BufferStart;
  }
  queue.OutPointer = next;
  queue.NumberEnqueued = static_cast<UInt8>(queue.NumberEnqueued - 1U);
  return true;
}
