// The kernel's two handlers that touch the process stack itself.
//
// A task's saved context is, from its saved SP upwards: r4-r7, r8-r11,
// then the eight words exception entry stacked (r0-r3, r12, LR, the return
// address, xPSR). The Cortex-M0+ stores and loads only r0-r7 with STM and
// LDM, so r8-r11 pass through r4-r7. Both handlers return with EXC_RETURN
// 0xFFFFFFFD: thread mode, the frame unstacked from PSP, and CONTROL.SPSEL
// set by the return itself, so no MSR CONTROL (and no ISB after it) is
// needed.
#include <stdint.h>

#include "board/vectors.h"
#include "examples/rtos_tasks/context_switch.h"

extern "C" {

// SVC 0 from Start, in thread mode on MSP: main's stack is never returned
// to, so MSP goes back to the top of the main stack for the handlers; the
// first task's context is loaded and its frame unstacked from PSP.
__attribute__((naked)) void SVC_Handler(void) {
  __asm__ volatile(
      "  .syntax unified\n"
      "  ldr   r0, =__initial_sp\n"
      "  msr   msp, r0\n"
      "  bl    KernelStart\n"  // r0: the first task's saved SP
      "  adds  r0, r0, #16\n"
      "  ldmia r0!, {r4-r7}\n"
      "  mov   r8, r4\n"
      "  mov   r9, r5\n"
      "  mov   r10, r6\n"
      "  mov   r11, r7\n"
      "  msr   psp, r0\n"  // the exception frame
      "  subs  r0, r0, #32\n"
      "  ldmia r0!, {r4-r7}\n"
      "  ldr   r0, =0xFFFFFFFD\n"
      "  bx    r0\n"
      "  .ltorg\n");
}

// PendSV, at the lowest priority, so it only ever preempts a task: the
// task's r4-r11 go below the frame entry stacked on its PSP, KernelSwitch
// picks the next task, whose r4-r11 come back and whose PSP the return
// unstacks.
__attribute__((naked)) void PendSV_Handler(void) {
  __asm__ volatile(
      "  .syntax unified\n"
      "  mrs   r0, psp\n"
      "  subs  r0, r0, #32\n"
      "  stmia r0!, {r4-r7}\n"
      "  mov   r4, r8\n"
      "  mov   r5, r9\n"
      "  mov   r6, r10\n"
      "  mov   r7, r11\n"
      "  stmia r0!, {r4-r7}\n"
      "  subs  r0, r0, #32\n"  // the outgoing task's saved SP
      "  bl    KernelSwitch\n"  // r0: the incoming task's
      "  adds  r0, r0, #16\n"
      "  ldmia r0!, {r4-r7}\n"
      "  mov   r8, r4\n"
      "  mov   r9, r5\n"
      "  mov   r10, r6\n"
      "  mov   r11, r7\n"
      "  msr   psp, r0\n"
      "  subs  r0, r0, #32\n"
      "  ldmia r0!, {r4-r7}\n"
      "  ldr   r0, =0xFFFFFFFD\n"
      "  bx    r0\n"
      "  .ltorg\n");
}

}  // extern "C"
