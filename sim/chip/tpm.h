// TPM0..TPM2, the timer/PWM modules (0x40038000 + 0x1000 x n): TPM0 with six
// channels (IRQ 17), TPM1 and TPM2 with two (IRQ 18, 19).
//
// Modelled: SC (PS, CMOD, CPWMS, TOIE, DMA; TOF write one to clear; PS and
// CPWMS take a write only while CMOD = 0), CNT (any write clears it, the
// prescaler and the outputs of the channels not in output compare), MOD
// (reset 0xFFFF), CnSC, CnV, STATUS (every flag, write one to clear), CONF
// (stored). The counter runs on the TPM clock (SOPT2 TPMSRC) divided by
// 2^PS: up counting 0..MOD, TOF as it goes from MOD to 0, a period of
// MOD + 1 counts; or up-down (CPWMS) 0..MOD..0, TOF at the turn from MOD to
// MOD - 1, a period of 2 x MOD counts. A write to MOD or CnV while CMOD is
// not 0 is buffered: MOD, and CnV of a PWM channel, take it at TOF's moment;
// CnV of an output-compare channel at the next count; in input capture CnV
// takes no write. Channels: see tpm_channel.h; a match is the counter
// changing to CnV; CHF (write one to clear) and CHIE, TOF and TOIE make the
// module's interrupt; a flag that sets with its DMA bit raises
// on_dma_request, dma_request() holds while it stays set, and
// acknowledge_dma() clears the flag as a finished transfer does. The
// overflow and the channels' matches are also trigger outputs (on_trigger).
// Time: nothing ticks. The counter is computed from virtual time; one
// scheduled event waits for the next count at which something happens (a
// flag that is clear sets, an output changes, a buffered value loads), and
// counts where nothing would happen are not visited. Events are placed in
// whole TPM clock ticks from the last clock change, so periods stay exact
// even where the TPM clock does not divide the core clock.
// Not modelled: the external clock (CMOD = 10: the counter stops and a
// warning says so), CONF's global time base, triggers, stop-on-overflow,
// reload-on-trigger, doze and debug modes (stored only); the write
// acknowledgement delays of the counter clock domain; the SIM gate's effect
// on a running counter. A count above MOD (MOD lowered while stopped) runs
// up to 0xFFFF and wraps to 0 without TOF.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sim/chip/clock_ratio.h"
#include "sim/chip/register_access.h"
#include "sim/chip/tpm_channel.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class TpmModel final : public Peripheral {
 public:
  static constexpr unsigned kMaxChannels = 6;
  // on_dma_request's and on_trigger's source for the overflow (the
  // channels are 0..5).
  static constexpr unsigned kOverflow = 0xFF;

  // index 0..2: TPM0 (6 channels, IRQ 17), TPM1, TPM2 (2 channels, IRQ 18, 19).
  TpmModel(PeripheralContext& context, unsigned index, std::function<bool()> clock_on);
  TpmModel(const TpmModel&) = delete;
  TpmModel& operator=(const TpmModel&) = delete;

  std::string_view name() const override { return name_; }
  std::uint32_t base() const override { return 0x40038000U + 0x1000U * index_; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;
  void on_clocks_changed() override;

  unsigned index() const { return index_; }
  unsigned channels() const { return channels_; }
  unsigned irq() const { return 17 + index_; }

  // The counter now (CNT without the bus).
  std::uint16_t count();
  // Channel n's output, and whether its mode drives the pin.
  bool output(unsigned channel) const { return channel_[channel].output; }
  bool drives_pin(unsigned channel) const { return config(channel).drives_pin(); }
  // The PWM waveform channel n makes now, or empty when it is not a PWM.
  std::optional<PwmShape> pwm(unsigned channel) const;

  // The level of channel n's input (its pin) changed: input capture.
  void set_input(unsigned channel, bool level);
  // Whether `source` (channel or kOverflow) requests a DMA transfer: its
  // flag set with its DMA bit.
  bool dma_request(unsigned source) const;
  // A DMA transfer for `source` (channel or kOverflow) finished.
  void acknowledge_dma(unsigned source);

  // A channel's output or its drive of the pin changed.
  std::function<void(unsigned channel, bool driven, bool level)> on_output_changed;
  // A channel's PWM shape changed (registers, prescaler or clock).
  std::function<void(unsigned channel, const std::optional<PwmShape>& shape)> on_pwm_changed;
  // A flag set with its DMA enable on.
  std::function<void(unsigned source)> on_dma_request;
  // The module's trigger outputs (to the ADC): every overflow and every
  // channel match, whether or not its flag is already set. They are only
  // sent while wanted, so that a counter nobody listens to is not visited
  // at every overflow.
  std::function<void(unsigned source)> on_trigger;
  void set_triggers_wanted(bool wanted);

 private:
  struct Channel {
    std::uint8_t csc = 0;  // CnSC without CHF
    bool chf = false;
    std::uint16_t cnv = 0;
    std::optional<std::uint16_t> pending_cnv;
    bool output = false;
    bool pulse_active = false;  // a pulse mode's one-count pulse is on
    bool input = false;
    // What was last told to on_output_changed / on_pwm_changed.
    bool published_driven = false;
    bool published_level = false;
    std::optional<PwmShape> published_pwm;
  };

  TpmChannelConfig config(unsigned channel) const;
  unsigned cmod() const { return (sc_ >> 3) & 3U; }
  bool up_down() const { return (sc_ & 0x20U) != 0; }
  std::uint32_t prescale() const { return 1U << (sc_ & 7U); }
  bool should_run() const { return cmod() == 1 && clock_.running(); }

  // The counter's position in its cycle.
  std::uint32_t cycle_length() const;
  bool overrun() const { return count_ > mod_; }
  bool stuck() const { return up_down() && mod_ == 0; }
  std::uint32_t phase() const;
  void set_phase(std::uint32_t phase);
  void advance_counts(std::uint64_t counts);

  // Time.
  std::uint64_t ticks_now() const;
  void settle_to(std::uint64_t tick);
  void catch_up(std::uint64_t tick);
  void sync() { catch_up(ticks_now()); }
  void start();
  void stop();
  std::optional<std::uint64_t> counts_to_next_point() const;
  std::optional<std::uint64_t> counts_to_match(const Channel& channel,
                                               const TpmChannelConfig& config) const;
  std::uint64_t counts_to_phase(std::uint32_t target) const;
  void reschedule();
  void on_event(std::uint64_t tick);

  // What happens as the counter changes to a new value.
  void process_count();
  bool at_update_point() const;
  void apply_update_point();
  void match(unsigned n, const TpmChannelConfig& config);
  void set_flag(bool& flag, unsigned dma_source, bool dma_enabled);
  void matched(unsigned n);

  std::uint32_t read_register(std::uint32_t reg);
  void write_register(std::uint32_t reg, const Lane& lane, std::uint32_t value);
  void write_sc(std::uint32_t value, std::uint32_t clear);
  void write_cnt();
  void write_mod(std::uint16_t value);
  void write_cnsc(unsigned n, std::uint32_t value, std::uint32_t clear);
  void write_cnv(unsigned n, std::uint16_t value);
  void clear_flags(std::uint32_t status_bits);
  std::uint32_t status() const;

  void after_change();
  void update_irq();
  void publish();

  PeripheralContext& context_;
  unsigned index_;
  unsigned channels_;
  std::function<bool()> clock_on_;
  std::string name_;
  std::array<std::string, 5 + 2 * kMaxChannels> register_names_;
  UnmodelledAccess unmodelled_;
  bool warned_external_clock_ = false;
  bool warned_conf_ = false;
  bool triggers_wanted_ = false;

  std::uint32_t sc_ = 0;  // without TOF
  bool tof_ = false;
  std::uint16_t mod_ = 0xFFFF;
  std::optional<std::uint16_t> pending_mod_;
  std::uint32_t conf_ = 0;
  std::array<Channel, kMaxChannels> channel_{};

  // The counter at `anchor_tick_` TPM clock ticks after `origin_`.
  std::uint32_t count_ = 0;
  bool down_ = false;
  std::uint32_t prescaler_ = 0;  // TPM clock ticks into the present count
  bool landed_by_wrap_ = false;  // the last count came from 0xFFFF, not MOD
  bool running_ = false;
  Cycles origin_ = 0;
  std::uint64_t anchor_tick_ = 0;
  ClockRatio clock_;
  Scheduler::EventId event_ = 0;
  std::uint64_t event_tick_ = 0;
};

}  // namespace quillop::sim
