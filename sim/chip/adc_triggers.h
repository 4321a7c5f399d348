// Which of ADC0's hardware triggers a TPM trigger output is, after
// SIM_SOPT7: with ADC0ALTTRGEN (bit 7) clear, TPM1's channel 0 match is
// trigger A and its channel 1 match trigger B; with it set, ADC0TRGSEL
// (bits 3:0) picks the source (8, 9, 10: the overflow of TPM0, TPM1, TPM2)
// and ADC0PRETRGSEL (bit 4) says A or B. The other sources (AdcTriggerSource)
// only reach the ADC with ADC0ALTTRGEN set: 0 the EXTRG_IN pin (PTC0 or
// PTC6 with MUX 3, rising), 1 CMP0's output (its rising edge), 4 and 5 PIT
// trigger 0 and 1, 12 the RTC alarm (TAF setting), 13 the RTC seconds (each
// TSR increment), 14 LPTMR0 (each compare match).
#pragma once

#include <cstdint>
#include <optional>

namespace quillop::sim {

// ADC0TRGSEL's numbers for the sources that are no TPM's overflow.
enum class AdcTriggerSource : std::uint8_t {
  kExtrgIn = 0, kCmp0 = 1, kPit0 = 4, kPit1 = 5, kRtcAlarm = 12, kRtcSeconds = 13, kLptmr0 = 14,
};

// The trigger (false: A, true: B) that `source` makes, or empty.
std::optional<bool> adc_trigger_from(std::uint32_t sopt7, AdcTriggerSource source);

// The trigger (false: A, true: B) that TPMn's trigger output `source`
// (a channel, or TpmModel::kOverflow) makes, or empty.
std::optional<bool> adc_trigger_from_tpm(std::uint32_t sopt7, unsigned tpm, unsigned source);
// The same for PIT channel n's trigger.
std::optional<bool> adc_trigger_from_pit(std::uint32_t sopt7, unsigned channel);

}  // namespace quillop::sim
