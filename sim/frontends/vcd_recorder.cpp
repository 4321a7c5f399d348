#include "sim/frontends/vcd_recorder.h"

#include <array>
#include <cmath>
#include <utility>

namespace quillop::sim {
namespace {

const std::array<VcdWriter::Signal, VcdRecorder::kCount> kSignals = {{
    {"PTE29_red", 'z'},
    {"PTD5_green", 'z'},
    {"PTE3_display_bit3", 'z'},
    {"PTE6_display_bit2", 'z'},
    {"PTE17_display_bit1", 'z'},
    {"PTE19_display_bit0", 'z'},
    {"PTA1_UART0_RX", '1'},
    {"PTA2_UART0_TX", '1'},
    {"PTC3_SW1", 'z'},
    {"PTC12_SW3", 'z'},
    {"PTE24_I2C0_SCL", '1'},
    {"PTE25_I2C0_SDA", '1'},
    {"UART1_RX", '1'},
    {"UART1_TX", '1'},
    {"UART2_RX", '1'},
    {"UART2_TX", '1'},
    {"PTC5_accel_INT1", 'z'},
    {"PTD1_accel_INT2_mag_INT1", 'z'},
}};

constexpr const char* kComment =
    "KL46Z pin levels. Red (PTE29), green (PTD5) and display bits 1 and 0\n"
    "(PTE17, PTE19) light at 0; display bits 3 and 2 (PTE3, PTE6) light at 1.\n"
    "z: the pin is not yet an output. UART0 is 8N1, idle high.\n"
    "Buttons SW1 (PTC3) and SW3 (PTC12) read 0 while pressed, 1 when released\n"
    "with the pull-up on; z until the pin first reads a level.\n"
    "I2C0 SCL (PTE24) and SDA (PTE25), the sensors' bus: idle high, bit by bit at I2C0_F's rate.\n"
    "UART1 and UART2: their lines at the pins their PORT MUX selects\n"
    "(such as UART1 PTE0 TX, PTE1 RX; UART2 PTD3 TX, PTD2 RX).\n"
    "The sensors' interrupt lines as the pins read them: the MMA8451Q's INT1\n"
    "(PTC5), its INT2 and the MAG3110's INT1 on one trace (PTD1); z until\n"
    "the pin first reads a level.";

// The UART line is computed a frame at a time, so its changes can be up to
// a frame (about 1 ms at 9600 baud, 33 ms at 300) away from the present;
// changes are held this long before they are written.
constexpr double kHoldSeconds = 0.05;

}  // namespace

VcdRecorder::VcdRecorder(std::ostream& out, double core_hz, std::function<Cycles()> now)
    : clock_(core_hz),
      writer_(out, "kl46z", kSignals, kComment),
      now_(std::move(now)),
      change_time_(now_),
      i2c0_([this](double time_ns, bool scl, bool level) {
        writer_.change(static_cast<std::uint64_t>(std::llround(time_ns)), scl ? kI2c0Scl : kI2c0Sda,
                       level ? '1' : '0');
      }) {}

std::optional<std::size_t> VcdRecorder::led_signal(char port, unsigned pin) {
  if (port == 'E' && pin == 29) return kRed;
  if (port == 'D' && pin == 5) return kGreen;
  if (port == 'E' && pin == 3) return kDisplay3;
  if (port == 'E' && pin == 6) return kDisplay2;
  if (port == 'E' && pin == 17) return kDisplay1;
  if (port == 'E' && pin == 19) return kDisplay0;
  return std::nullopt;
}

std::optional<std::size_t> VcdRecorder::input_signal(char port, unsigned pin) {
  if (port == 'C' && pin == 3) return kSw1;
  if (port == 'C' && pin == 12) return kSw3;
  if (port == 'C' && pin == 5) return kAccelInt1;
  if (port == 'D' && pin == 1) return kSensorInt;
  return std::nullopt;
}

void VcdRecorder::on_pin(char port, unsigned pin, bool level, bool output) {
  if (const auto input = input_signal(port, pin)) {
    writer_.change(clock_.nanoseconds(change_time_()), *input, level ? '1' : '0');
    return;
  }
  const auto signal = led_signal(port, pin);
  if (!signal) return;
  writer_.change(clock_.nanoseconds(change_time_()), *signal, output ? (level ? '1' : '0') : 'z');
}

void VcdRecorder::on_i2c(const I2cBusEvent& event) {
  if (event.module != 0) return;
  i2c0_.add(event, clock_.seconds(event.when) * 1e9);
}

void VcdRecorder::on_uart_line(Cycles when, bool tx, bool level) {
  writer_.change(clock_.nanoseconds(when), tx ? kTx : kRx, level ? '1' : '0');
}

void VcdRecorder::on_port_line(unsigned port, Cycles when, bool tx, bool level) {
  const std::size_t rx_signal = port == 1 ? kUart1Rx : kUart2Rx;
  writer_.change(clock_.nanoseconds(when), tx ? rx_signal + 1 : rx_signal, level ? '1' : '0');
}

// The clock changes at the register write that changed it, as the board
// counts its seconds.
void VcdRecorder::on_clocks(const Clocks& clocks) { clock_.set_rate(change_time_(), clocks.core_hz); }

void VcdRecorder::flush() {
  const double settled = clock_.seconds(now_()) - kHoldSeconds;
  if (settled > 0) writer_.flush_until(static_cast<std::uint64_t>(settled * 1e9));
}

void VcdRecorder::finish() {
  writer_.finish(clock_.nanoseconds(now_()));
}

}  // namespace quillop::sim
