#include "sim/chip/adc_triggers.h"

#include "sim/chip/tpm.h"

namespace quillop::sim {
namespace {
constexpr std::uint32_t kAltTriggerEnable = 0x80, kPretriggerB = 0x10, kTriggerSelect = 0x0F;
constexpr std::uint32_t kTpm0Overflow = 8;
}  // namespace

std::optional<bool> adc_trigger_from_tpm(std::uint32_t sopt7, unsigned tpm, unsigned source) {
  if ((sopt7 & kAltTriggerEnable) == 0) {
    if (tpm == 1 && source <= 1) {
      return source == 1;
    }
    return std::nullopt;
  }
  if (source == TpmModel::kOverflow && (sopt7 & kTriggerSelect) == kTpm0Overflow + tpm) {
    return (sopt7 & kPretriggerB) != 0;
  }
  return std::nullopt;
}

std::optional<bool> adc_trigger_from(std::uint32_t sopt7, AdcTriggerSource source) {
  if ((sopt7 & kAltTriggerEnable) != 0 &&
      (sopt7 & kTriggerSelect) == static_cast<std::uint32_t>(source)) {
    return (sopt7 & kPretriggerB) != 0;
  }
  return std::nullopt;
}

std::optional<bool> adc_trigger_from_pit(std::uint32_t sopt7, unsigned channel) {
  if (channel > 1) {
    return std::nullopt;
  }
  return adc_trigger_from(sopt7, channel == 0 ? AdcTriggerSource::kPit0 : AdcTriggerSource::kPit1);
}

}  // namespace quillop::sim
