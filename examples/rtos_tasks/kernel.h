// A small preemptive kernel: tasks in thread mode on their own process
// stacks (PSP), switched by PendSV on SysTick's 1 ms tick (round robin
// among the ready tasks) or at once when a task blocks; the handlers keep
// the main stack (MSP). Sleep, a mutex and a queue of words block a task
// until its tick, the mutex or an item comes; an idle task sleeps in WFI
// when nothing is ready.
//
// Calling context: CreateTask and Start from main before any task runs;
// everything else from a task only, never from a handler. The kernel masks
// interrupts (PRIMASK) only while it changes a task's state.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kernel {

constexpr uint32_t kTicksPerSecond = 1000;
constexpr unsigned kMaxTasks = 6;
// The lowest word of every task's stack: a task that has overwritten it
// has overflowed its stack, and the kernel stops at its next switch.
constexpr uint32_t kStackGuard = 0x57ACC0DEU;

using TaskEntry = void (*)();

enum class TaskState : uint8_t { kReady, kSleeping, kBlocked, kEnded };

struct Task {
  uint32_t* sp;           // the saved PSP: r4-r11 below the exception frame
  const uint32_t* stack;  // its lowest word, the guard
  const char* name;
  TaskState state;
  uint32_t wake_tick;      // kSleeping: the tick that makes it ready
  const void* waiting_on;  // kBlocked: the mutex or queue
};

// A task running entry on stack[0..words). A task whose entry returns
// ends; the others run on.
void CreateTask(const char* name, TaskEntry entry, uint32_t* stack, size_t words);
template <size_t Words>
void CreateTask(const char* name, TaskEntry entry, uint32_t (&stack)[Words]) {
  CreateTask(name, entry, stack, Words);
}

// Starts SysTick and the first task created; main's stack is given back to
// the handlers.
[[noreturn]] void Start();

// Ticks since Start.
uint32_t Ticks();
// Blocks the calling task for ms ticks, or until the tick count reaches
// tick: a period kept with SleepUntil does not drift by the task's run time.
void Sleep(uint32_t ms);
void SleepUntil(uint32_t tick);

// The kernel's blocking, for the mutex and the queue; with interrupts
// masked. The calling task stops being ready until woken; the switch
// happens when interrupts are unmasked.
void BlockOn(const void* object);
// Makes every task blocked on object ready again; true if there was one.
bool WakeTasksBlockedOn(const void* object);
void PendSwitch();

class Mutex {
 public:
  void Lock();
  void Unlock();

 private:
  Task* owner_ = nullptr;
};

// A queue of Capacity words: Send blocks while it is full, Receive while
// it is empty.
template <unsigned Capacity>
class Queue {
 public:
  void Send(uint32_t value);
  uint32_t Receive();

 private:
  uint32_t items_[Capacity] = {};
  unsigned head_ = 0;
  unsigned count_ = 0;
};

// Interrupts masked by the caller's CriticalSection around each use.
class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

 private:
  uint32_t primask_;
};

template <unsigned Capacity>
void Queue<Capacity>::Send(uint32_t value) {
  for (;;) {
    {
      CriticalSection masked;
      if (count_ < Capacity) {
        items_[(head_ + count_) % Capacity] = value;
        ++count_;
        WakeTasksBlockedOn(this);
        return;
      }
      BlockOn(this);
    }  // a receiver runs now; once it has taken an item, try again
  }
}

template <unsigned Capacity>
uint32_t Queue<Capacity>::Receive() {
  for (;;) {
    {
      CriticalSection masked;
      if (count_ > 0U) {
        const uint32_t value = items_[head_];
        head_ = (head_ + 1U) % Capacity;
        --count_;
        WakeTasksBlockedOn(this);
        return value;
      }
      BlockOn(this);
    }
  }
}

}  // namespace kernel
