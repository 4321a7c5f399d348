// ADC0's calibration, as the reference manual asks before first use: the
// averaged self-test (SC3 CAL with 32-sample averaging, software trigger),
// then the plus- and minus-side gains (PG, MG) from its results. ADC0's
// clock gate must be on and its clock (CFG1) set; SC3 is left as the
// calibration used it, for the caller to set for its own conversions.
#pragma once

namespace adc {

// False if the calibration failed (SC3 CALF).
bool CalibrateAdc0();

}  // namespace adc
