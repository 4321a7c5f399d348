// The byte queue on its own: fullness by the count, the wrap by BufferPast,
// order across the wrap, the degenerate capacities, every byte value.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "drivers/byte_queue.h"

namespace {

constexpr UInt8 kGuard = 0xA5;
constexpr UInt8 kUnwritten = 0x5A;

// A record over storage with guard bytes on both sides, so a store outside
// the storage shows up as a changed guard.
struct QueueFixture : ::testing::Test {
  static constexpr UInt32 kCapacity = 80;
  static constexpr std::size_t kGuardBytes = 8;

  alignas(4) QueueRecord record{};
  std::array<UInt8, kCapacity + 2 * kGuardBytes> memory{};
  UInt8* storage = memory.data() + kGuardBytes;

  void SetUp() override {
    memory.fill(kGuard);
    InitQueue(storage, &record, kCapacity);
  }

  UInt8* last() const { return storage + kCapacity - 1; }

  void ExpectGuardsIntact(UInt32 capacity = kCapacity) const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      EXPECT_EQ(memory[i], kGuard) << "below storage at " << i;
    }
    for (std::size_t i = kGuardBytes + capacity; i < memory.size(); ++i) {
      EXPECT_EQ(memory[i], kGuard) << "above storage at " << i;
    }
  }

  void EnqueueOk(UInt8 byte) { ASSERT_TRUE(Enqueue(byte, &record)); }
  UInt8 DequeueOk() {
    UInt8 byte = kUnwritten;
    EXPECT_TRUE(Dequeue(&record, &byte));
    return byte;
  }
  void ExpectEmpty() {
    UInt8 byte = kUnwritten;
    EXPECT_FALSE(Dequeue(&record, &byte));
    EXPECT_EQ(byte, kUnwritten) << "a failed Dequeue wrote the caller's byte";
  }
};

bool SameRecord(const QueueRecord& a, const QueueRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(QueueFixture, InitQueueDescribesAnEmptyQueueOverTheStorage) {
  EXPECT_EQ(record.BufferStart, storage);
  EXPECT_EQ(record.InPointer, storage);
  EXPECT_EQ(record.OutPointer, storage);
  EXPECT_EQ(record.BufferPast, storage + kCapacity);
  EXPECT_EQ(record.BufferSize, kCapacity);
  EXPECT_EQ(record.NumberEnqueued, 0);
  ExpectEmpty();
  ExpectGuardsIntact(0);  // the storage is neither read nor cleared
}

TEST_F(QueueFixture, HoldsExactlyItsCapacityAndRefusesTheNextUnchanged) {
  for (UInt32 i = 0; i < kCapacity; ++i) {
    EnqueueOk(static_cast<UInt8>(i));
  }
  EXPECT_EQ(record.InPointer, storage);
  EXPECT_EQ(record.OutPointer, storage);
  EXPECT_EQ(record.NumberEnqueued, kCapacity);

  const QueueRecord before = record;
  const auto contents = memory;
  EXPECT_FALSE(Enqueue(0xEE, &record));
  EXPECT_TRUE(SameRecord(record, before));
  EXPECT_EQ(memory, contents);

  for (UInt32 i = 0; i < kCapacity; ++i) {
    EXPECT_EQ(DequeueOk(), i);
  }
  ExpectEmpty();
  ExpectGuardsIntact();
}

TEST_F(QueueFixture, KeepsOrderAcrossTheWrap) {
  for (UInt32 i = 0; i < kCapacity - 1; ++i) {
    EnqueueOk(0x11);
    EXPECT_EQ(DequeueOk(), 0x11);
  }
  EXPECT_EQ(record.InPointer, last());
  EXPECT_EQ(record.OutPointer, last());

  EnqueueOk('x');
  EnqueueOk('y');
  EnqueueOk('z');
  EXPECT_EQ(*last(), 'x');
  EXPECT_EQ(storage[0], 'y');
  EXPECT_EQ(storage[1], 'z');
  EXPECT_EQ(record.InPointer, storage + 2);

  EXPECT_EQ(DequeueOk(), 'x');
  EXPECT_EQ(record.OutPointer, storage);
  EXPECT_EQ(DequeueOk(), 'y');
  EXPECT_EQ(DequeueOk(), 'z');
  ExpectEmpty();
  ExpectGuardsIntact();
}

TEST_F(QueueFixture, CapacityOneWrapsBothPointersAtOnce) {
  InitQueue(storage, &record, 1);
  EnqueueOk(0x42);
  EXPECT_EQ(record.InPointer, storage);
  EXPECT_EQ(record.NumberEnqueued, 1);
  EXPECT_FALSE(Enqueue(0x43, &record));
  EXPECT_EQ(DequeueOk(), 0x42);
  EXPECT_EQ(record.OutPointer, storage);
  ExpectEmpty();
  ExpectGuardsIntact(1);
}

TEST_F(QueueFixture, ZeroRecordAndCapacityZeroRefuseEverything) {
  alignas(4) QueueRecord zero{};  // as a record in zero-initialised static storage
  InitQueue(storage, &record, 0);
  for (QueueRecord* queue : {&zero, &record}) {
    const QueueRecord before = *queue;
    EXPECT_FALSE(Enqueue(0x00, queue));
    EXPECT_FALSE(Enqueue(0xFF, queue));
    UInt8 byte = kUnwritten;
    EXPECT_FALSE(Dequeue(queue, &byte));
    EXPECT_EQ(byte, kUnwritten);
    EXPECT_TRUE(SameRecord(*queue, before));
  }
  ExpectGuardsIntact(0);
}

TEST_F(QueueFixture, EveryByteValueGoesThroughUnchanged) {
  std::vector<UInt8> out;
  for (UInt32 value = 0; value < 256; ++value) {
    EnqueueOk(static_cast<UInt8>(value));
    if (record.NumberEnqueued == kCapacity / 2) {
      while (record.NumberEnqueued != 0) {
        out.push_back(DequeueOk());
      }
    }
  }
  while (record.NumberEnqueued != 0) {
    out.push_back(DequeueOk());
  }
  ASSERT_EQ(out.size(), 256U);
  for (UInt32 value = 0; value < 256; ++value) {
    EXPECT_EQ(out[value], value);
  }
}

TEST_F(QueueFixture, InitQueueAbandonsHeldBytes) {
  EnqueueOk('a');
  EnqueueOk('b');
  InitQueue(storage, &record, kCapacity);
  ExpectEmpty();
  EXPECT_EQ(storage[0], 'a');  // abandoned, not cleared
  EnqueueOk('c');
  EXPECT_EQ(DequeueOk(), 'c');
}

// A capacity that does not fit the 8-bit BufferSize is taken as 255, so the
// record stays consistent and nothing lands beyond the 255th byte.
TEST(QueueCapacity, AboveTwoHundredFiftyFiveIsTakenAsTheMaximum) {
  alignas(4) QueueRecord record{};
  std::array<UInt8, 300> storage{};
  storage.fill(kGuard);
  InitQueue(storage.data(), &record, 300);
  EXPECT_EQ(record.BufferSize, 255);
  EXPECT_EQ(record.BufferPast, storage.data() + 255);
  for (UInt32 i = 0; i < 255; ++i) {
    ASSERT_TRUE(Enqueue(0x00, &record));
  }
  EXPECT_FALSE(Enqueue(0x00, &record));
  for (std::size_t i = 255; i < storage.size(); ++i) {
    EXPECT_EQ(storage[i], kGuard);
  }
}

// A long mixed run of operations against a model FIFO: every result, every
// byte and the invariants tying the pointers to the count.
TEST_F(QueueFixture, MatchesAModelFifoOverALongMixedRun) {
  std::deque<UInt8> model;
  UInt32 lcg = 12345;
  for (int step = 0; step < 20000; ++step) {
    lcg = lcg * 1103515245U + 12345U;
    const bool enqueue = ((lcg >> 16) % 100) < 55;
    const auto byte = static_cast<UInt8>(lcg >> 24);
    if (enqueue) {
      const bool fits = model.size() < kCapacity;
      ASSERT_EQ(Enqueue(byte, &record), fits);
      if (fits) {
        model.push_back(byte);
      }
    } else {
      UInt8 out = kUnwritten;
      ASSERT_EQ(Dequeue(&record, &out), !model.empty());
      if (!model.empty()) {
        ASSERT_EQ(out, model.front());
        model.pop_front();
      }
    }
    ASSERT_EQ(record.NumberEnqueued, model.size());
    ASSERT_GE(record.InPointer, storage);
    ASSERT_LT(record.InPointer, storage + kCapacity);
    ASSERT_GE(record.OutPointer, storage);
    ASSERT_LT(record.OutPointer, storage + kCapacity);
    const auto expectedIn = (record.OutPointer - storage + record.NumberEnqueued) % kCapacity;
    ASSERT_EQ(record.InPointer - storage, expectedIn);
  }
  ExpectGuardsIntact();
}

}  // namespace
