#include "sim/chip/sim.h"

namespace quillop::sim {
namespace {
// Offsets from 0x40047000.
constexpr std::uint32_t kSopt1 = 0x0000;
constexpr std::uint32_t kSopt2 = 0x1004;
constexpr std::uint32_t kSopt4 = 0x100C;
constexpr std::uint32_t kSopt5 = 0x1010;
constexpr std::uint32_t kSopt7 = 0x1018;
constexpr std::uint32_t kScgc4 = 0x1034;
constexpr std::uint32_t kScgc5 = 0x1038;
constexpr std::uint32_t kScgc6 = 0x103C;
constexpr std::uint32_t kScgc7 = 0x1040;
constexpr std::uint32_t kClkdiv1 = 0x1044;
constexpr std::uint32_t kCopc = 0x1100;
constexpr std::uint32_t kSrvcop = 0x1104;

// Reset values; the reserved bits of SCGC4 and SCGC5 read as one always.
constexpr std::uint32_t kScgc4Reset = 0xF0000030;
constexpr std::uint32_t kScgc4AlwaysOne = 0xF0000030;
constexpr std::uint32_t kScgc5Reset = 0x00000182;
constexpr std::uint32_t kScgc5AlwaysOne = 0x00000182;
constexpr std::uint32_t kScgc6Reset = 0x00000001;  // FTF
constexpr std::uint32_t kScgc7Reset = 0x00000100;  // DMA
constexpr std::uint32_t kClkdiv1Reset = 0x00010000;  // OUTDIV4 = 1; OUTDIV1 from FOPT
constexpr std::uint32_t kSopt1Reset = 0x80000000;    // USBREGEN
constexpr std::uint32_t kSopt1Fields = 0xE00C0000;   // USBREGEN, USBSSTBY, USBVSTBY, OSC32KSEL
}  // namespace

SimModel::SimModel(PeripheralContext& context) : context_(context), cop_(context) { reset(); }

void SimModel::reset(ResetCause cause) {
  if (resets_low_power_domain(cause)) {
    sopt1_ = kSopt1Reset;
  }
  sopt2_ = sopt4_ = sopt5_ = sopt7_ = 0;
  scgc4_ = kScgc4Reset;
  scgc5_ = kScgc5Reset;
  scgc6_ = kScgc6Reset;
  scgc7_ = kScgc7Reset;
  clkdiv1_ = kClkdiv1Reset | (outdiv1_at_reset_ << 28U);
  cop_.reset();
}

// Bit positions from the SCGC4..SCGC7 field descriptions.
bool SimModel::gate_on(ClockGate gate) const {
  const auto bit = [](std::uint32_t reg, unsigned n) { return (reg & (1U << n)) != 0; };
  switch (gate) {
    case ClockGate::kI2c0Gate: return bit(scgc4_, 6);
    case ClockGate::kI2c1Gate: return bit(scgc4_, 7);
    case ClockGate::kUart0: return bit(scgc4_, 10);
    case ClockGate::kUart1Gate: return bit(scgc4_, 11);
    case ClockGate::kUart2Gate: return bit(scgc4_, 12);
    case ClockGate::kUsbOtg: return bit(scgc4_, 18);
    case ClockGate::kCmp0: return bit(scgc4_, 19);
    case ClockGate::kSpi0Gate: return bit(scgc4_, 22);
    case ClockGate::kSpi1Gate: return bit(scgc4_, 23);
    case ClockGate::kLptmr: return bit(scgc5_, 0);
    case ClockGate::kTsi: return bit(scgc5_, 5);
    case ClockGate::kPortA: return bit(scgc5_, 9);
    case ClockGate::kPortB: return bit(scgc5_, 10);
    case ClockGate::kPortC: return bit(scgc5_, 11);
    case ClockGate::kPortD: return bit(scgc5_, 12);
    case ClockGate::kPortE: return bit(scgc5_, 13);
    case ClockGate::kSlcd: return bit(scgc5_, 19);
    case ClockGate::kFtf: return bit(scgc6_, 0);
    case ClockGate::kDmaMux: return bit(scgc6_, 1);
    case ClockGate::kI2s: return bit(scgc6_, 15);
    case ClockGate::kPit: return bit(scgc6_, 23);
    case ClockGate::kTpm0: return bit(scgc6_, 24);
    case ClockGate::kTpm1: return bit(scgc6_, 25);
    case ClockGate::kTpm2: return bit(scgc6_, 26);
    case ClockGate::kAdc0: return bit(scgc6_, 27);
    case ClockGate::kRtc: return bit(scgc6_, 29);
    case ClockGate::kDac0: return bit(scgc6_, 31);
    case ClockGate::kDma: return bit(scgc7_, 8);
  }
  return false;
}

std::uint32_t* SimModel::storage(std::uint32_t reg) {
  switch (reg) {
    case kSopt1: return &sopt1_;
    case kSopt2: return &sopt2_;
    case kSopt4: return &sopt4_;
    case kSopt5: return &sopt5_;
    case kSopt7: return &sopt7_;
    case kScgc4: return &scgc4_;
    case kScgc5: return &scgc5_;
    case kScgc6: return &scgc6_;
    case kScgc7: return &scgc7_;
    case kClkdiv1: return &clkdiv1_;
    default: return nullptr;
  }
}

std::uint32_t SimModel::read(std::uint32_t offset, unsigned width) {
  const Lane lane = lane_of(offset, width);
  if (lane.reg == kCopc) {
    return read_lane(cop_.copc(), lane);
  }
  if (lane.reg == kSrvcop) {
    return 0;  // write-only
  }
  if (const std::uint32_t* reg = storage(lane.reg)) {
    return read_lane(*reg, lane);
  }
  unmodelled_.report(context_, *this, lane.reg, false);
  return 0;
}

void SimModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  const Lane lane = lane_of(offset, width);
  switch (lane.reg) {
    case kCopc:
      cop_.write_copc(merge_lane(cop_.copc(), lane, value));
      return;
    case kSrvcop:
      // Only the low byte carries the service key.
      if (lane.shift == 0) {
        cop_.write_srvcop(static_cast<std::uint8_t>(value & 0xFF));
      }
      return;
    default:
      write_register(lane.reg, lane, value);
  }
}

void SimModel::write_register(std::uint32_t reg, const Lane& lane, std::uint32_t value) {
  std::uint32_t* target = storage(reg);
  if (target == nullptr) {
    unmodelled_.report(context_, *this, reg, true);
    return;
  }
  *target = merge_lane(*target, lane, value);
  scgc4_ |= kScgc4AlwaysOne;
  scgc5_ |= kScgc5AlwaysOne;
  sopt1_ &= kSopt1Fields;
  if ((reg == kSopt1 || reg == kSopt2 || reg == kClkdiv1) && on_clock_inputs_changed) {
    on_clock_inputs_changed();
  }
}

std::string_view SimModel::register_name(std::uint32_t offset) const {
  switch (offset & ~3U) {
    case kSopt1: return "SIM_SOPT1";
    case 0x0004: return "SIM_SOPT1CFG";
    case kSopt2: return "SIM_SOPT2";
    case kSopt4: return "SIM_SOPT4";
    case kSopt5: return "SIM_SOPT5";
    case kSopt7: return "SIM_SOPT7";
    case 0x1024: return "SIM_SDID";
    case kScgc4: return "SIM_SCGC4";
    case kScgc5: return "SIM_SCGC5";
    case kScgc6: return "SIM_SCGC6";
    case kScgc7: return "SIM_SCGC7";
    case kClkdiv1: return "SIM_CLKDIV1";
    case 0x104C: return "SIM_FCFG1";
    case 0x1050: return "SIM_FCFG2";
    case 0x1058: return "SIM_UIDMH";
    case 0x105C: return "SIM_UIDML";
    case 0x1060: return "SIM_UIDL";
    case kCopc: return "SIM_COPC";
    case kSrvcop: return "SIM_SRVCOP";
    default: return {};
  }
}

}  // namespace quillop::sim
