// The byte queue. The wrap is one comparison with BufferPast and fullness one
// comparison of the two counts: no arithmetic modulo the capacity.
#include "drivers/byte_queue.h"

namespace {

// The records are 4-byte aligned (MyData places them so); saying so lets the
// compiler use one word access per address field despite the packing.
QueueRecord& Aligned(QueueRecord* record) {
  return *static_cast<QueueRecord*>(__builtin_assume_aligned(record, 4));
}

UInt8* Advance(const QueueRecord& queue, UInt8* position) {
  UInt8* next = position + 1;
  return next == queue.BufferPast ? queue.BufferStart : next;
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

extern "C" bool Enqueue(UInt8 byte, QueueRecord* record) {
  QueueRecord& queue = Aligned(record);
  if (queue.NumberEnqueued == queue.BufferSize) {
    return false;
  }
  *queue.InPointer = byte;
  queue.NumberEnqueued = static_cast<UInt8>(queue.NumberEnqueued + 1U);
  queue.InPointer = Advance(queue, queue.InPointer);
  return true;
}

extern "C" bool Dequeue(QueueRecord* record, UInt8* byte) {
  QueueRecord& queue = Aligned(record);
  if (queue.NumberEnqueued == 0) {
    return false;
  }
  *byte = *queue.OutPointer;
  queue.OutPointer = Advance(queue, queue.OutPointer);
  queue.NumberEnqueued = static_cast<UInt8>(queue.NumberEnqueued - 1U);
  return true;
}
