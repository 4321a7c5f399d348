#include "examples/rtos_tasks/kernel.h"

#include "board/registers.h"
#include "board/registers_core.h"
#include "board/vectors.h"
#include "examples/common/console.h"
#include "examples/rtos_tasks/context_switch.h"

namespace kernel {
namespace {

constexpr uint32_t kCoreClockHz = 48000000;

constexpr uint32_t kCsrEnable = 1U << 0;
constexpr uint32_t kCsrTickInt = 1U << 1;
constexpr uint32_t kCsrClkSourceCore = 1U << 2;
constexpr uint32_t kIcsrPendSvSet = 1U << 28;
// SHPR3: PendSV (bits 23:22) at 3, the lowest, so that a switch never cuts
// into another handler; SysTick (bits 31:30) at 2, above it.
constexpr uint32_t kShpr3PendSvSysTick = (3U << 22) | (2U << 30);

// The frame exception entry stacks (r0-r3, r12, LR, the return address,
// xPSR) and, below it, r4-r11 as PendSV saves them.
constexpr size_t kSavedWords = 8;
constexpr size_t kFrameWords = 8;
constexpr size_t kFrameLr = kSavedWords + 5;
constexpr size_t kFramePc = kSavedWords + 6;
constexpr size_t kFrameXpsr = kSavedWords + 7;
constexpr uint32_t kXpsrThumb = 1U << 24;

constexpr size_t kIdleStackWords = 64;

Task g_tasks[kMaxTasks];
unsigned g_task_count = 0;
Task g_idle;
alignas(8) uint32_t g_idle_stack[kIdleStackWords];
Task* g_current = nullptr;
// Written by SysTick only; tasks read it as one aligned word.
volatile uint32_t g_ticks = 0;

// A task that returns from its entry comes here (the LR of its first
// frame), in thread mode on its own stack: it ends, never to run again.
[[noreturn]] void TaskEnded() {
  {
    CriticalSection masked;
    g_current->state = TaskState::kEnded;
    PendSwitch();
  }
  for (;;) {
  }
}

[[noreturn]] void IdleTask() {
  for (;;) {
    __asm__ volatile("wfi");
  }
}

void InitTask(Task& task, const char* name, TaskEntry entry, uint32_t* stack, size_t words) {
  // The exception frame must lie on 8 bytes; words below it stay unused.
  uint32_t* top = stack + words;
  top -= (reinterpret_cast<uintptr_t>(top) & 7U) / sizeof(uint32_t);
  uint32_t* frame = top - kSavedWords - kFrameWords;
  for (size_t i = 0; i < kSavedWords + kFrameWords; ++i) {
    frame[i] = 0;
  }
  frame[kFrameLr] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&TaskEnded));
  // The address without its Thumb bit.
  frame[kFramePc] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry) & ~uintptr_t{1});
  frame[kFrameXpsr] = kXpsrThumb;
  stack[0] = kStackGuard;
  task.sp = frame;
  task.stack = stack;
  task.name = name;
  task.state = TaskState::kReady;
  task.wake_tick = 0;
  task.waiting_on = nullptr;
}

bool Reached(uint32_t now, uint32_t tick) { return static_cast<int32_t>(now - tick) >= 0; }

[[noreturn]] void StackOverflow(const Task& task) {
  __asm__ volatile("cpsid i" ::: "memory");
  console::Write("\r\nstack overflow in task ");
  console::Write(task.name);
  console::Write("\r\n");
  for (;;) {
  }
}

// The next ready task after the current one, round robin; the idle task
// when none is. From idle the search starts at the first task created, so
// tasks woken by one tick run in the order they were created.
Task* NextTask() {
  const unsigned start = g_current == &g_idle ? 0U : static_cast<unsigned>(g_current - g_tasks) + 1U;
  for (unsigned i = 0; i < g_task_count; ++i) {
    Task& task = g_tasks[(start + i) % g_task_count];
    if (task.state == TaskState::kReady) {
      return &task;
    }
  }
  return &g_idle;
}

}  // namespace

CriticalSection::CriticalSection() : primask_(kl46z::MaskInterruptsSaving()) {}
CriticalSection::~CriticalSection() { kl46z::RestoreInterrupts(primask_); }

void CreateTask(const char* name, TaskEntry entry, uint32_t* stack, size_t words) {
  if (g_task_count < kMaxTasks) {
    InitTask(g_tasks[g_task_count++], name, entry, stack, words);
  }
}

uint32_t Ticks() { return g_ticks; }

void Sleep(uint32_t ms) { SleepUntil(g_ticks + ms); }

void SleepUntil(uint32_t tick) {
  CriticalSection masked;
  if (Reached(g_ticks, tick)) {
    return;
  }
  g_current->wake_tick = tick;
  g_current->state = TaskState::kSleeping;
  PendSwitch();
}

void BlockOn(const void* object) {
  g_current->waiting_on = object;
  g_current->state = TaskState::kBlocked;
  PendSwitch();
}

bool WakeTasksBlockedOn(const void* object) {
  bool woke = false;
  for (unsigned i = 0; i < g_task_count; ++i) {
    Task& task = g_tasks[i];
    if (task.state == TaskState::kBlocked && task.waiting_on == object) {
      task.state = TaskState::kReady;
      woke = true;
    }
  }
  return woke;
}

void PendSwitch() { kl46z::SCB_ICSR.write(kIcsrPendSvSet); }

void Mutex::Lock() {
  for (;;) {
    {
      CriticalSection masked;
      if (owner_ == nullptr) {
        owner_ = g_current;
        return;
      }
      BlockOn(this);
    }  // the owner runs now; when it unlocks, try again
  }
}

void Mutex::Unlock() {
  CriticalSection masked;
  owner_ = nullptr;
  if (WakeTasksBlockedOn(this)) {
    PendSwitch();  // a waiter gets the mutex before this task can take it again
  }
}

void Start() {
  InitTask(g_idle, "idle", &IdleTask, g_idle_stack, kIdleStackWords);
  g_current = g_task_count > 0U ? &g_tasks[0] : &g_idle;
  kl46z::SCB_SHPR3.write(kShpr3PendSvSysTick);
  // SVC_Handler starts the tick and returns into the first task.
  __asm__ volatile("svc 0" ::: "memory");
  for (;;) {
  }
}

}  // namespace kernel

extern "C" {

uint32_t* KernelStart() {
  using namespace kl46z;
  SYST_RVR.write(kernel::kCoreClockHz / kernel::kTicksPerSecond - 1U);
  SYST_CVR.write(0);  // any write clears it, so the first tick is a whole period
  SYST_CSR.write(kernel::kCsrClkSourceCore | kernel::kCsrTickInt | kernel::kCsrEnable);
  return kernel::g_current->sp;
}

uint32_t* KernelSwitch(uint32_t* sp) {
  kernel::CriticalSection masked;  // SysTick, above PendSV, changes task states
  kernel::Task* outgoing = kernel::g_current;
  outgoing->sp = sp;
  if (outgoing->stack[0] != kernel::kStackGuard) {
    kernel::StackOverflow(*outgoing);
  }
  kernel::g_current = kernel::NextTask();
  return kernel::g_current->sp;
}

void SysTick_Handler(void) {
  const uint32_t now = kernel::g_ticks + 1U;
  kernel::g_ticks = now;
  for (unsigned i = 0; i < kernel::g_task_count; ++i) {
    kernel::Task& task = kernel::g_tasks[i];
    if (task.state == kernel::TaskState::kSleeping && kernel::Reached(now, task.wake_tick)) {
      task.state = kernel::TaskState::kReady;
    }
  }
  kernel::PendSwitch();  // each tick is a time slice
}

}  // extern "C"
