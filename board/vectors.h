// The names the vector table binds, for firmware that defines a handler of
// its own: the board's start-up gives each a weak default that stops (the
// system handlers) or falls through to Default_Handler (the device
// interrupts), and a firmware's strong definition replaces it.
#pragma once

extern "C" {

int main(void);

void NMI_Handler(void);
void HardFault_Handler(void);
void SVC_Handler(void);
void PendSV_Handler(void);
void SysTick_Handler(void);

void DMA0_IRQHandler(void);         // IRQ 0
void DMA1_IRQHandler(void);         // IRQ 1
void DMA2_IRQHandler(void);         // IRQ 2
void DMA3_IRQHandler(void);         // IRQ 3
void FTFA_IRQHandler(void);         // IRQ 5
void LVD_LVW_IRQHandler(void);      // IRQ 6
void LLWU_IRQHandler(void);         // IRQ 7
void I2C0_IRQHandler(void);         // IRQ 8
void I2C1_IRQHandler(void);         // IRQ 9
void SPI0_IRQHandler(void);         // IRQ 10
void SPI1_IRQHandler(void);         // IRQ 11
void UART0_IRQHandler(void);        // IRQ 12
void UART1_IRQHandler(void);        // IRQ 13
void UART2_IRQHandler(void);        // IRQ 14
void ADC0_IRQHandler(void);         // IRQ 15
void CMP0_IRQHandler(void);         // IRQ 16
void TPM0_IRQHandler(void);         // IRQ 17
void TPM1_IRQHandler(void);         // IRQ 18
void TPM2_IRQHandler(void);         // IRQ 19
void RTC_IRQHandler(void);          // IRQ 20
void RTC_Seconds_IRQHandler(void);  // IRQ 21
void PIT_IRQHandler(void);          // IRQ 22
void I2S0_IRQHandler(void);         // IRQ 23
void USB0_IRQHandler(void);         // IRQ 24
void DAC0_IRQHandler(void);         // IRQ 25
void TSI0_IRQHandler(void);         // IRQ 26
void MCG_IRQHandler(void);          // IRQ 27
void LPTMR0_IRQHandler(void);       // IRQ 28
void LCD_IRQHandler(void);          // IRQ 29
void PORTA_IRQHandler(void);        // IRQ 30
void PORTC_PORTD_IRQHandler(void);  // IRQ 31

}  // extern "C"
