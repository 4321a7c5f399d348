// Every KL46Z peripheral model of the virtual board, wired together: the
// SIM's gates and dividers, MCG and OSC0, the clock tree, PORTA..E and
// GPIOA..E and their FGPIO alias, the PIT, UART0 with its two line
// directions, the terminal at the far end, UART1 and UART2 with their lines
// and a terminal each (bytes to observer().on_port_byte), I2C0 and I2C1 with their
// buses (the board's accelerometer and magnetometer on I2C0, their
// interrupt pins on PTC5 and PTD1), SPI0 and SPI1,
// DMA0 with DMAMUX0 and the modules' requests, the SLCD and the
// board's LEDs; LPTMR0 and the RTC; the power modes (SMC, PMC, LLWU), which
// gate the clock tree; the RCM's reset status, the FTFA with the flash
// array; and every other module of the memory map as a register file
// (registers only).
// TPM0..TPM2 drive their channels' pins through TpmPinRouting; ADC0
// and CMP0 sample the pins' voltages in AnalogInputs, DAC0 drives one.
//
// The owner (the board) provides the PeripheralContext. Its clocks() must
// return the clocks last passed to observer().on_clocks() (the board keeps a
// copy; all zero before the first call, which comes from this constructor).
// Whenever the tree changes, this class calls observer().on_clocks() first
// and then every model's on_clocks_changed(). core_hz can become 0 if the
// firmware stops the source of MCGOUTCLK (the core then stops, as on the
// device, where a loss-of-clock reset would follow: not modelled).
// A chip reset: clear (or keep) the scheduler's events, then call reset()
// with the cause; a model's reset() alone does not restore the clocks. The
// low-power domain (LPTMR0, the RTC, SIM_SOPT1, SMC_STOPCTRL) is reset only by
// power-on and low-voltage resets; LLWU and PMC keep their state over a
// wake-up from VLLSx.
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "sim/board.h"
#include "sim/chip/adc.h"
#include "sim/chip/analog_inputs.h"
#include "sim/chip/board_wiring.h"
#include "sim/chip/chip_context.h"
#include "sim/chip/clock_tree.h"
#include "sim/chip/dma.h"
#include "sim/chip/frdm_sensors.h"
#include "sim/chip/cmp.h"
#include "sim/chip/dac.h"
#include "sim/chip/fgpio.h"
#include "sim/chip/ftfa.h"
#include "sim/chip/gpio.h"
#include "sim/chip/i2c.h"
#include "sim/chip/lptmr.h"
#include "sim/chip/mcg.h"
#include "sim/chip/osc0.h"
#include "sim/chip/pit.h"
#include "sim/chip/port.h"
#include "sim/chip/power_modes.h"
#include "sim/chip/reset_cause.h"
#include "sim/chip/rtc.h"
#include "sim/chip/rcm.h"
#include "sim/chip/sensor_lines.h"
#include "sim/chip/register_file.h"
#include "sim/chip/tsi.h"
#include "sim/chip/serial_line.h"
#include "sim/chip/sim.h"
#include "sim/chip/slcd.h"
#include "sim/chip/spi.h"
#include "sim/chip/system_dma_bus.h"
#include "sim/chip/terminal.h"
#include "sim/chip/tpm.h"
#include "sim/chip/tpm_pins.h"
#include "sim/chip/uart0.h"
#include "sim/chip/uart_port.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class Kl46zPeripherals {
 public:
  Kl46zPeripherals(PeripheralContext& context, const BoardOptions& options);
  Kl46zPeripherals(const Kl46zPeripherals&) = delete;
  Kl46zPeripherals& operator=(const Kl46zPeripherals&) = delete;

  // Every model to its reset state, the clocks back to FEI; the terminal
  // and the lines are outside the chip and carry on. Returns the cause the
  // chip saw (the power model's own for a VLLS wake-up or an LVD reset).
  ResetCause reset(ResetCause cause = ResetCause::kPowerOn);

  SimModel& sim() { return sim_; }
  McgModel& mcg() { return mcg_; }
  Osc0Model& osc0() { return osc0_; }
  PortModel& port(char name) { return ports_[index(name)]; }
  GpioModel& gpio(char name) { return gpios_[index(name)]; }
  PitModel& pit() { return pit_; }
  Uart0Model& uart0() { return uart0_; }
  UartPort& uart1() { return uart1_; }
  UartPort& uart2() { return uart2_; }
  I2cPort& i2c(unsigned n) { return n == 0 ? i2c0_ : i2c1_; }
  Mma8451q& accelerometer() { return accelerometer_; }
  Mag3110& magnetometer() { return magnetometer_; }
  SpiModel& spi(unsigned n) { return n == 0 ? spi0_ : spi1_; }
  DmaModel& dma() { return dma_; }
  DmamuxModel& dmamux() { return dmamux_; }
  // The flash and SRAM that DMA0 reads and writes (the board's memory), and
  // who hears of its writes to SRAM.
  void connect_memory(SystemDmaBus::Memory memory, SystemDmaBus::Written written = {}) {
    dma_bus_.connect_memory(std::move(memory), std::move(written));
  }
  TpmModel& tpm(unsigned n) { return tpms_[n % 3]; }
  AdcModel& adc() { return adc_; }
  DacModel& dac() { return dac_; }
  CmpModel& cmp() { return cmp_; }
  // The voltages ADC0 and CMP0 see on the pins (the board's analog sources).
  AnalogInputs& analog() { return analog_; }
  // A level driven onto a pin from outside the chip (TPM input capture).
  void set_pin_input(char port, unsigned pin, bool level) { tpm_pins_.set_pin_input(port, pin, level); }
  RcmModel& rcm() { return rcm_; }
  FtfaModel& ftfa() { return ftfa_; }
  Terminal& terminal() { return terminal_; }
  // Port 0 is UART0's terminal, 1 UART1's, 2 UART2's.
  Terminal& terminal(unsigned port);
  // Whether that UART has shifted out all it was given (TC).
  bool transmit_complete(unsigned port) const;
  BoardWiring& wiring() { return wiring_; }
  SlcdModel& slcd() { return slcd_; }
  LptmrModel& lptmr() { return lptmr_; }
  RtcModel& rtc() { return rtc_; }
  TsiModel& tsi() { return tsi_; }
  PowerModes& power() { return power_; }
  const ClockTree& clock_tree() const { return clock_tree_; }

  // A module that answers with its registers only, by name ("TPM0"), or
  // null.
  RegisterFile* register_file(std::string_view name);

  // For the bus: each model with its window.
  const std::vector<Peripheral*>& peripherals() const { return list_; }

 private:
  static std::size_t index(char name) { return static_cast<std::size_t>(name - 'A') % 5; }
  void clock_inputs_changed();
  McgModel::Stop mcg_stop() const;
  void extrg_in_changed();
  void port_requests_changed();
  void connect_dma_requests();
  void connect_timer_dma_requests();
  void wire_adc_triggers();
  void pin_changed(std::size_t port, unsigned pin);
  void add_register_only_modules();
  void add(RegisterMap map);

  PeripheralContext& context_;
  ChipContext chip_context_;  // what the models get
  SerialLine tx_line_;  // UART0 TX (PTA2) to the terminal
  SerialLine rx_line_;  // the terminal to UART0 RX (PTA1)
  SimModel sim_;
  Osc0Model osc0_;
  McgModel mcg_;
  std::array<PortModel, 5> ports_;
  std::array<GpioModel, 5> gpios_;
  std::array<FgpioAlias, 5> fgpios_;
  PitModel pit_;
  Uart0Model uart0_;
  UartPort uart1_;
  UartPort uart2_;
  I2cPort i2c0_;
  I2cPort i2c1_;
  Mma8451q accelerometer_;  // on I2C0, outside the chip: kept over chip resets
  Mag3110 magnetometer_;
  SensorLines sensor_lines_;  // their interrupt pins on PTC5 and PTD1
  SpiModel spi0_;
  SpiModel spi1_;
  DmaModel dma_;
  DmamuxModel dmamux_;
  std::array<TpmModel, 3> tpms_;
  TpmPinRouting tpm_pins_;
  AnalogInputs analog_;
  AdcModel adc_;
  DacModel dac_;
  CmpModel cmp_;
  RcmModel rcm_;
  FtfaModel ftfa_;
  Terminal terminal_;
  Terminal uart1_terminal_;
  Terminal uart2_terminal_;
  BoardWiring wiring_;
  SlcdModel slcd_;
  LptmrModel lptmr_;
  RtcModel rtc_;
  TsiModel tsi_;
  PowerModes power_;
  bool tsi_waits_for_lptmr_ = false;
  bool adc_waits_for_triggers_ = false;
  bool extrg_in_ = false;  // PTC0 or PTC6 as EXTRG_IN, high
  ClockTree clock_tree_;
  std::vector<std::unique_ptr<RegisterFile>> register_files_;
  std::vector<Peripheral*> list_;
  SystemDmaBus dma_bus_{list_};
};

}  // namespace quillop::sim
