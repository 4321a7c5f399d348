// The FRDM-KL46Z's four-digit segment LCD on the SLCD, for the examples.
//
// The glass has four back planes, COM0..COM3 on LCD_P40, P52, P19, P18,
// and two front-plane pins per digit (digit 1 on the left): LCD_P37 and
// P17, P7 and P8, P53 and P38, P10 and P11. A digit's first pin carries
// segments D, E, G, F on COM0..COM3, its second the point after it (the
// colon for digit 4's), C, B and A.
#pragma once

#include <stdint.h>

namespace lcd {

// A digit's segments: bit 0 A ... bit 6 G.
constexpr uint8_t kBlank = 0x00;
constexpr uint8_t kDash = 0x40;
uint8_t DigitSegments(unsigned digit);  // 0..9

// The clock gates, the pins, and the SLCD at 1/4 duty on MCGIRCLK; the
// display comes on blank.
void Init();

// position 0..3, 0 the leftmost digit.
void ShowSegments(unsigned position, uint8_t segments);
void ShowColon(bool on);
// value % 10000 right-aligned, with its leading zeros dark (0 shows as one
// digit), or shown with zero_padded.
void ShowNumber(uint32_t value, bool zero_padded);

}  // namespace lcd
