// What the kernel's SVC and PendSV handlers (context_switch.cpp) call in
// the kernel, on the main stack in handler mode.
#pragma once

#include <stdint.h>

extern "C" {

// Starts SysTick; the first task's saved SP.
uint32_t* KernelStart();
// Takes the outgoing task's saved SP; the incoming task's.
uint32_t* KernelSwitch(uint32_t* sp);

}  // extern "C"
