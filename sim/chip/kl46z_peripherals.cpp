#include "sim/chip/kl46z_peripherals.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "sim/chip/adc_triggers.h"
#include "sim/chip/register_maps/register_maps.h"

namespace quillop::sim {
namespace {
// A clock gate bit of SIM_SCGC4..7 (by its offset in the SIM's window).
bool gate(SimModel& sim, std::uint32_t scgc, unsigned bit) {
  return ((sim.read(scgc, 4) >> bit) & 1U) != 0;
}
constexpr std::uint32_t kScgc4 = 0x1034, kScgc6 = 0x103C, kScgc7 = 0x1040;
}  // namespace

Kl46zPeripherals::Kl46zPeripherals(PeripheralContext& context, const BoardOptions& options)
    : context_(context),
      chip_context_(context),
      tx_line_(context.observer(), true),
      rx_line_(context.observer(), false),
      sim_(chip_context_),
      osc0_(chip_context_),
      mcg_(chip_context_, osc0_, McgModel::Options{options.crystal_present, 8e6}),
      ports_{PortModel(chip_context_, 'A', [this] { return sim_.gate_on(ClockGate::kPortA); }),
             PortModel(chip_context_, 'B', [this] { return sim_.gate_on(ClockGate::kPortB); }),
             PortModel(chip_context_, 'C', [this] { return sim_.gate_on(ClockGate::kPortC); }),
             PortModel(chip_context_, 'D', [this] { return sim_.gate_on(ClockGate::kPortD); }),
             PortModel(chip_context_, 'E', [this] { return sim_.gate_on(ClockGate::kPortE); })},
      gpios_{GpioModel(chip_context_, ports_[0]), GpioModel(chip_context_, ports_[1]),
             GpioModel(chip_context_, ports_[2]), GpioModel(chip_context_, ports_[3]),
             GpioModel(chip_context_, ports_[4])},
      fgpios_{FgpioAlias(gpios_[0]), FgpioAlias(gpios_[1]), FgpioAlias(gpios_[2]),
              FgpioAlias(gpios_[3]), FgpioAlias(gpios_[4])},
      pit_(chip_context_, [this] { return sim_.gate_on(ClockGate::kPit); }),
      uart0_(chip_context_, ports_[0], tx_line_, rx_line_,
             [this] { return sim_.gate_on(ClockGate::kUart0); }),
      uart1_(chip_context_, kUart1,
             [this](char port, unsigned pin) { return ports_[index(port)].mux(pin); },
             [this] { return gate(sim_, kScgc4, 11); }),
      uart2_(chip_context_, kUart2,
             [this](char port, unsigned pin) { return ports_[index(port)].mux(pin); },
             [this] { return gate(sim_, kScgc4, 12); }),
      i2c0_(chip_context_, kI2c0, [this] { return gate(sim_, kScgc4, 6); }),
      i2c1_(chip_context_, kI2c1, [this] { return gate(sim_, kScgc4, 7); }),
      sensor_lines_(chip_context_, accelerometer_, magnetometer_, ports_[2], ports_[3]),
      spi0_(chip_context_, kSpi0, [this] { return gate(sim_, kScgc4, 22); }),
      spi1_(chip_context_, kSpi1, [this] { return gate(sim_, kScgc4, 23); }),
      dma_(chip_context_, [this] { return gate(sim_, kScgc7, 8); }),
      dmamux_(chip_context_, dma_, [this] { return gate(sim_, kScgc6, 1); }),
      tpms_{TpmModel(chip_context_, 0, [this] { return sim_.gate_on(ClockGate::kTpm0); }),
            TpmModel(chip_context_, 1, [this] { return sim_.gate_on(ClockGate::kTpm1); }),
            TpmModel(chip_context_, 2, [this] { return sim_.gate_on(ClockGate::kTpm2); })},
      tpm_pins_({&tpms_[0], &tpms_[1], &tpms_[2]},
                {&gpios_[0], &gpios_[1], &gpios_[2], &gpios_[3], &gpios_[4]},
                {&ports_[0], &ports_[1], &ports_[2], &ports_[3], &ports_[4]}),
      adc_(chip_context_, analog_, [this] { return sim_.gate_on(ClockGate::kAdc0); }),
      dac_(chip_context_, analog_, [this] { return sim_.gate_on(ClockGate::kDac0); }),
      cmp_(chip_context_, analog_, [this] { return sim_.gate_on(ClockGate::kCmp0); }),
      rcm_(chip_context_),
      ftfa_(chip_context_, [this] { return sim_.gate_on(ClockGate::kFtf); }),
      terminal_(chip_context_, "UART0", tx_line_, rx_line_, options.host_baud,
                [this] { return uart0_.receive_baud(); },
                [this](std::uint8_t byte, bool framing_error) {
                  context_.observer().on_terminal_byte(byte, framing_error);
                }),
      uart1_terminal_(chip_context_, "UART1", uart1_.tx, uart1_.rx, options.uart1_host_baud,
                      [this] { return uart1_.model.receive_baud(); },
                      [this](std::uint8_t byte, bool framing_error) {
                        context_.observer().on_port_byte(1, byte, framing_error);
                      }),
      uart2_terminal_(chip_context_, "UART2", uart2_.tx, uart2_.rx, options.uart2_host_baud,
                      [this] { return uart2_.model.receive_baud(); },
                      [this](std::uint8_t byte, bool framing_error) {
                        context_.observer().on_port_byte(2, byte, framing_error);
                      }),
      wiring_(chip_context_, gpios_[3], gpios_[4], tpm_pins_),
      slcd_(chip_context_, [this] { return sim_.gate_on(ClockGate::kSlcd); }),
      lptmr_(chip_context_, ports_[0], ports_[2], [this] { return sim_.gate_on(ClockGate::kLptmr); }),
      rtc_(chip_context_, [this] { return sim_.gate_on(ClockGate::kRtc); }),
      tsi_(chip_context_, [this] { return sim_.gate_on(ClockGate::kTsi); }),
      power_(chip_context_) {
  chip_context_.on_irq_level = [this](unsigned irq, bool level) { power_.on_irq_level(irq, level); };
  power_.on_mode_changed = [this] {
    tsi_.set_stop_mode(is_stop_mode(power_.mode()));
    mcg_.set_stop(mcg_stop());
    clock_inputs_changed();
  };
  // LPTMR0's hardware trigger starts TSI0's scans in hardware-trigger mode
  // (and reaches ADC0, wire_adc_triggers).
  tsi_.on_trigger_mode_changed = [this](bool waiting) {
    tsi_waits_for_lptmr_ = waiting;
    lptmr_.set_triggers_wanted(tsi_waits_for_lptmr_ || adc_waits_for_triggers_);
  };
  connect_dma_requests();
  dma_.attach_bus(&dma_bus_);
  i2c0_.bus.attach(Mma8451q::kAddress, accelerometer_);
  i2c0_.bus.attach(Mag3110::kAddress, magnetometer_);
  sim_.on_clock_inputs_changed = [this] { clock_inputs_changed(); };
  mcg_.on_outputs_changed = [this] { clock_inputs_changed(); };
  osc0_.on_change = [this] { mcg_.settle(); };
  for (std::size_t n = 0; n < ports_.size(); ++n) {
    ports_[n].on_mux_changed = [this, n](unsigned pin) { pin_changed(n, pin); };
    ports_[n].on_input_changed = [this, n](unsigned pin) { pin_changed(n, pin); };
    ports_[n].on_requests_changed = [this] { port_requests_changed(); };
  }
  // The LEDs hang on ports D and E.
  for (GpioModel* model : {&gpios_[3], &gpios_[4]}) {
    model->on_pin_changed = [this](unsigned /*pin*/, const PinState& /*state*/) {
      wiring_.on_pin_changed();
    };
  }
  // The red and green LEDs' lit share follows TPM0's PWMs.
  tpms_[0].on_pwm_changed = [this](unsigned /*channel*/, const std::optional<PwmShape>& /*shape*/) {
    wiring_.on_pin_changed();
  };
  wire_adc_triggers();
  list_ = {&sim_,      &osc0_,     &mcg_,      &ports_[0], &ports_[1], &ports_[2],
           &ports_[3], &ports_[4], &gpios_[0], &gpios_[1], &gpios_[2], &gpios_[3],
           &gpios_[4], &pit_,      &uart0_,    &uart1_.model, &uart2_.model,
           &i2c0_.model, &i2c1_.model, &spi0_,     &spi1_,     &dma_,      &dmamux_};
  list_.push_back(&slcd_);
  analog_.on_change = [this] { cmp_.on_inputs_changed(); };
  list_.insert(list_.end(), {&tpms_[0], &tpms_[1], &tpms_[2], &adc_, &dac_, &cmp_});
  list_.push_back(&lptmr_);
  list_.push_back(&rtc_);
  list_.push_back(&tsi_);
  list_.push_back(&power_.smc());
  list_.push_back(&power_.pmc());
  list_.push_back(&power_.llwu());
  list_.insert(list_.end(), {&rcm_, &ftfa_});
  std::transform(fgpios_.begin(), fgpios_.end(), std::back_inserter(list_),
                 [](FgpioAlias& alias) { return &alias; });
  add_register_only_modules();
  reset();
}

// The DMAMUX source numbers of the modules' requests.
void Kl46zPeripherals::connect_dma_requests() {
  const auto two_way = [this](auto& model, unsigned rx, unsigned tx) {
    dmamux_.add_source(rx, [&model] { return model.rx_dma_request(); });
    dmamux_.add_source(tx, [&model] { return model.tx_dma_request(); });
    model.on_dma_request_changed = [this, rx, tx] {
      dmamux_.on_source_changed(rx);
      dmamux_.on_source_changed(tx);
    };
  };
  two_way(uart0_, 2, 3);
  two_way(uart1_.model, 4, 5);
  two_way(uart2_.model, 6, 7);
  two_way(spi0_, 16, 17);
  two_way(spi1_, 18, 19);
  for (auto [bus_port, source] : {std::pair{&i2c0_, 22U}, std::pair{&i2c1_, 23U}}) {
    I2cModel& model = bus_port->model;
    dmamux_.add_source(source, [&model] { return model.dma_request(); });
    model.on_dma_request_changed = [this, source = source] { dmamux_.on_source_changed(source); };
  }
  connect_timer_dma_requests();
  dmamux_.add_source(40, [this] { return adc_.dma_request(); });
  adc_.on_dma_request = [this] { dmamux_.on_source_changed(40); };
  for (auto [n, source] : {std::pair{0U, 49U}, std::pair{2U, 51U}, std::pair{3U, 52U}}) {
    PortModel& model = ports_[n];
    dmamux_.add_source(
        source, [&model] { return model.dma_request(); }, [&model] { model.dma_transfer_done(); });
  }
}

// TPM0's channels are sources 24..29, TPM1's 32 and 33, TPM2's 34 and 35;
// the overflows 54..56. A TPM raises a request from inside its counter's
// update, which the transfer's acknowledge must not re-enter: the DMA hears
// of it just after, at the same cycle.
void Kl46zPeripherals::connect_timer_dma_requests() {
  static constexpr unsigned kFirstChannelSource[] = {24, 32, 34};
  for (unsigned n = 0; n < tpms_.size(); ++n) {
    TpmModel& timer = tpms_[n];
    const auto source_of = [n](unsigned request) {
      return request == TpmModel::kOverflow ? 54 + n : kFirstChannelSource[n] + request;
    };
    for (unsigned request = 0; request <= timer.channels(); ++request) {
      const unsigned which = request == timer.channels() ? TpmModel::kOverflow : request;
      dmamux_.add_source(
          source_of(which), [&timer, which] { return timer.dma_request(which); },
          [&timer, which] { timer.acknowledge_dma(which); });
    }
    timer.on_dma_request = [this, source_of](unsigned request) {
      Scheduler& scheduler = chip_context_.scheduler();
      scheduler.schedule(scheduler.now(), [this, source = source_of(request)] {
        dmamux_.on_source_changed(source);
      });
    };
  }
}

// The trigger outputs of the PIT, the TPMs, LPTMR0, the RTC and CMP0 reach
// ADC0 as SIM_SOPT7 routes them; the timers time their triggers only while
// a module waits for them.
void Kl46zPeripherals::wire_adc_triggers() {
  adc_.on_trigger_mode_changed = [this](bool hardware) {
    for (TpmModel& tpm : tpms_) {
      tpm.set_triggers_wanted(hardware);
    }
    adc_waits_for_triggers_ = hardware;
    lptmr_.set_triggers_wanted(tsi_waits_for_lptmr_ || adc_waits_for_triggers_);
  };
  pit_.on_trigger = [this](unsigned channel) {
    if (const std::optional<bool> b = adc_trigger_from_pit(sim_.sopt7(), channel)) {
      adc_.trigger(*b);
    }
  };
  const auto route = [this](AdcTriggerSource source) {
    if (const std::optional<bool> b = adc_trigger_from(sim_.sopt7(), source)) {
      adc_.trigger(*b);
    }
  };
  lptmr_.on_trigger = [this, route] {
    tsi_.hardware_trigger();
    route(AdcTriggerSource::kLptmr0);
  };
  rtc_.on_alarm = [route] { route(AdcTriggerSource::kRtcAlarm); };
  rtc_.on_seconds = [route] { route(AdcTriggerSource::kRtcSeconds); };
  cmp_.on_rising_output = [route] { route(AdcTriggerSource::kCmp0); };
  for (unsigned n = 0; n < tpms_.size(); ++n) {
    tpms_[n].on_trigger = [this, n](unsigned source) {
      if (const std::optional<bool> b = adc_trigger_from_tpm(sim_.sopt7(), n, source)) {
        adc_.trigger(*b);
      }
    };
  }
}

// The modules without a functional model, in memory-map order. A model that
// takes a module over replaces its line here (and joins list_ above).
void Kl46zPeripherals::add_register_only_modules() {
  namespace maps = register_maps;
  add(maps::Aips());
  add(maps::I2s0());
  add(maps::Usb0());
  add(maps::Mtb());
  add(maps::MtbDwt());
  add(maps::RomTable());
  add(maps::Mcm());
}

void Kl46zPeripherals::add(RegisterMap map) {
  std::function<bool()> gate_on;
  if (map.gate) {
    gate_on = [this, gate = *map.gate] { return sim_.gate_on(gate); };
  }
  register_files_.push_back(
      std::make_unique<RegisterFile>(chip_context_, std::move(map), std::move(gate_on)));
  list_.push_back(register_files_.back().get());
}

RegisterFile* Kl46zPeripherals::register_file(std::string_view name) {
  const auto it = std::find_if(register_files_.begin(), register_files_.end(),
                               [name](const auto& file) { return file->name() == name; });
  return it == register_files_.end() ? nullptr : it->get();
}

ResetCause Kl46zPeripherals::reset(ResetCause cause) {
  const ResetCause actual = power_.reset(cause);
  extrg_in_ = false;  // the pins' MUX goes back to 0
  const bool low_power_domain_kept = !resets_low_power_domain(actual);
  rcm_.set_reset_cause(actual);
  sim_.set_outdiv1_at_reset(FtfaModel::outdiv1_for(ftfa_.fopt_in_flash()));
  sim_.reset(actual);
  for (Peripheral* model : list_) {
    const bool by_cause = model == &sim_ || model == &power_.smc() || model == &power_.pmc() ||
                          model == &power_.llwu();
    const bool low_power_timer = model == &lptmr_ || model == &rtc_;
    if (!by_cause && !(low_power_timer && low_power_domain_kept)) {
      model->reset();
    }
  }
  if (low_power_domain_kept) {
    lptmr_.resume_after_reset();
    rtc_.resume_after_reset();
  }
  terminal_.on_chip_reset();
  uart1_terminal_.on_chip_reset();
  uart2_terminal_.on_chip_reset();
  clock_inputs_changed();
  sensor_lines_.after_chip_reset();
  wiring_.on_pin_changed();
  return actual;
}

Terminal& Kl46zPeripherals::terminal(unsigned port) {
  switch (port) {
    case 0: return terminal_;
    case 1: return uart1_terminal_;
    case 2: return uart2_terminal_;
    default: throw std::out_of_range("no UART" + std::to_string(port) + " on the board");
  }
}

bool Kl46zPeripherals::transmit_complete(unsigned port) const {
  constexpr std::uint8_t kTc = 0x40;
  switch (port) {
    case 0: return uart0_.transmit_complete();
    case 1: return (uart1_.model.s1() & kTc) != 0;
    default: return (uart2_.model.s1() & kTc) != 0;
  }
}

// A pin's MUX or outside level: its GPIO's view and the LPTMR's pulse inputs.
void Kl46zPeripherals::pin_changed(std::size_t port, unsigned pin) {
  gpios_[port].on_mux_changed(pin);
  // A MUX can hand an LED's pin between GPIO and a TPM channel at one level.
  wiring_.on_pin_changed();
  lptmr_.on_pin_changed(ports_[port].port(), pin);
  power_.on_pin_level(ports_[port].port(), pin, ports_[port].input_level(pin));
  sensor_lines_.on_mux_changed(ports_[port].port(), pin);
  extrg_in_changed();
}

// EXTRG_IN, ADC0's external trigger, is PTC0 or PTC6 with MUX 3: a rising
// level is the trigger (ADC0TRGSEL 0).
void Kl46zPeripherals::extrg_in_changed() {
  constexpr unsigned kExtrgInMux = 3;
  const PortModel& port_c = ports_[2];
  bool level = false;
  for (const unsigned pin : {0U, 6U}) {
    level = level || (port_c.mux(pin) == kExtrgInMux && port_c.input_level(pin));
  }
  const bool rose = level && !extrg_in_;
  extrg_in_ = level;
  if (!rose) {
    return;
  }
  if (const std::optional<bool> b = adc_trigger_from(sim_.sopt7(), AdcTriggerSource::kExtrgIn)) {
    adc_.trigger(*b);
  }
}

// PORTA has IRQ 30; PORTC and PORTD share IRQ 31. Their DMA requests are
// DMAMUX sources 49, 51 and 52.
void Kl46zPeripherals::port_requests_changed() {
  chip_context_.set_irq_level(PortModel::kIrqPortA, ports_[0].interrupt_request());
  chip_context_.set_irq_level(PortModel::kIrqPortCD,
                              ports_[2].interrupt_request() || ports_[3].interrupt_request());
  for (unsigned source : {49U, 51U, 52U}) {
    dmamux_.on_source_changed(source);
  }
}

// STOP (but for the partial stops, which keep the MCG running) is a normal
// stop for the MCG; VLPS, LLS and VLLSx are low-power stops.
McgModel::Stop Kl46zPeripherals::mcg_stop() const {
  const PowerMode mode = power_.mode();
  if (!is_stop_mode(mode)) {
    return McgModel::Stop::kRunning;
  }
  if (mode != PowerMode::kStop) {
    return McgModel::Stop::kLowPowerStop;
  }
  return power_.partial_stop() != 0 ? McgModel::Stop::kRunning : McgModel::Stop::kNormalStop;
}

void Kl46zPeripherals::clock_inputs_changed() {
  const ClockGating gating = power_.clock_gating(mcg_.c1(), osc0_.cr());
  if (!clock_tree_.update(mcg_.outputs(), sim_.clkdiv1(), sim_.sopt2(), sim_.sopt1(), gating)) {
    return;
  }
  context_.observer().on_clocks(clock_tree_.clocks());
  power_.on_clocks_changed();
  for (Peripheral* model : list_) {
    model->on_clocks_changed();
  }
  sensor_lines_.on_clocks_changed();
}

}  // namespace quillop::sim
