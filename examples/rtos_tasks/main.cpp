// RTOS example: five tasks of a small preemptive kernel (kernel.h) on their
// own process stacks, switched by PendSV on SysTick's 1 ms tick.
//  - A prints "A tick N" every 300 ms;
//  - B prints "B tick N" every 500 ms and toggles the green LED (PTD5, lit
//    when driven low) with it;
//  - the producer sends three numbers in a row through a queue of two
//    every second, three times, then ends (it returns from its entry);
//  - the consumer prints "got N" for each number it receives;
//  - the kernel's idle task sleeps in WFI while all of them wait.
// A mutex guards the console, so that lines never mix.
#include <stdint.h>

#include "board/registers.h"
#include "board/vectors.h"
#include "examples/common/console.h"
#include "examples/rtos_tasks/kernel.h"

namespace {

constexpr uint32_t kAPeriodMs = 300;
constexpr uint32_t kBPeriodMs = 500;
constexpr uint32_t kProducerPeriodMs = 1000;
constexpr uint32_t kBurst = 3;
constexpr uint32_t kBursts = 3;
constexpr size_t kStackWords = 128;

constexpr uint32_t kScgc5PortD = 1U << 12;
constexpr uint32_t kPcrGpio = 0x00000100;  // MUX = 1
constexpr uint8_t kGreenLed = 1U << 5;     // PTD5

kernel::Mutex g_console;
kernel::Queue<2> g_numbers;

alignas(8) uint32_t g_stack_a[kStackWords];
alignas(8) uint32_t g_stack_b[kStackWords];
alignas(8) uint32_t g_stack_producer[kStackWords];
alignas(8) uint32_t g_stack_consumer[kStackWords];

void InitGreenLed() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5PortD);
  PORTD_PCR5.write(kPcrGpio);
  GPIOD_PSOR.write(kGreenLed);  // off before it becomes an output
  GPIOD_PDDR.write(static_cast<uint8_t>(GPIOD_PDDR.read() | kGreenLed));
}

void SetGreenLed(bool on) {
  if (on) {
    kl46z::GPIOD_PCOR.write(kGreenLed);
  } else {
    kl46z::GPIOD_PSOR.write(kGreenLed);
  }
}

// One whole line, "TEXT N", with the console held.
void PrintLine(const char* text, uint32_t number) {
  g_console.Lock();
  console::Write(text);
  console::WriteDecimal(number);
  console::Write("\r\n");
  g_console.Unlock();
}

void TaskA() {
  uint32_t next = 0;
  for (uint32_t n = 1;; ++n) {
    next += kAPeriodMs;
    kernel::SleepUntil(next);
    PrintLine("A tick ", n);
  }
}

void TaskB() {
  uint32_t next = 0;
  for (uint32_t n = 1;; ++n) {
    next += kBPeriodMs;
    kernel::SleepUntil(next);
    SetGreenLed((n & 1U) != 0U);
    PrintLine("B tick ", n);
  }
}

void Producer() {
  uint32_t next = 0;
  uint32_t value = 0;
  for (uint32_t burst = 0; burst < kBursts; ++burst) {
    next += kProducerPeriodMs;
    kernel::SleepUntil(next);
    for (uint32_t i = 0; i < kBurst; ++i) {
      g_numbers.Send(++value);  // the third waits for the consumer
    }
  }
  g_console.Lock();
  console::Write("producer done\r\n");
  g_console.Unlock();
}  // the task ends here

void Consumer() {
  for (;;) {
    const uint32_t value = g_numbers.Receive();
    PrintLine("got ", value);
  }
}

}  // namespace

int main() {
  console::Init();
  InitGreenLed();
  console::Write("RTOS example: tasks A (300 ms), B (500 ms, green LED), a producer and a consumer\r\n");
  kernel::CreateTask("A", &TaskA, g_stack_a);
  kernel::CreateTask("B", &TaskB, g_stack_b);
  kernel::CreateTask("producer", &Producer, g_stack_producer);
  kernel::CreateTask("consumer", &Consumer, g_stack_consumer);
  kernel::Start();
}
