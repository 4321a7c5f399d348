// The driver module's two interrupt handlers. Each is one function with two
// names: the handler's own (UART0_ISR, PIT_ISR) and the vector name the
// start-up's vector table binds (UART0_IRQHandler, PIT_IRQHandler). Entered
// by the NVIC only, never called by software; each masks interrupts for its
// whole body.
#pragma once

extern "C" {

void UART0_ISR(void);         // IRQ 12, priority 3: moves one byte each way
void UART0_IRQHandler(void);  // the same function
void PIT_ISR(void);           // IRQ 22, priority 0: one stopwatch tick
void PIT_IRQHandler(void);    // the same function

}  // extern "C"
