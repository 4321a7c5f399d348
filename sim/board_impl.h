// Inside the virtual board: the parts Board wires together. Not for use
// outside sim/.
//
// Board::Impl is the composition: it owns the memories, the scheduler, the
// NVIC, the core and the chip's models, serves as the core's bus (the
// peripheral windows) and as the models' context, and runs the loop that
// alternates the core with the events that are due.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/cpu/core.h"
#include "sim/cpu/cpu_bus.h"
#include "sim/cpu/nvic.h"
#include "sim/cpu/system_control_space.h"
#include "sim/image/elf.h"
#include "sim/memory_map.h"
#include "sim/peripheral.h"
#include "sim/time/scheduler.h"

namespace quillop::sim {

class Kl46zPeripherals;
class FrdmParts;

// A model's window on the bus.
struct BusWindow {
  std::uint32_t base;
  std::uint32_t size;
  Peripheral* model;
};

struct Board::Impl final : PeripheralContext, BoardObserver, CpuBus, SemihostingHost, SleepController,
                           FlashArray {
  Impl(const ElfImage& image, const BoardOptions& options);
  ~Impl() override;

  // PeripheralContext
  Scheduler& scheduler() override { return scheduler_; }
  IrqSink& irqs() override { return nvic_; }
  const Clocks& clocks() const override { return clocks_; }
  BoardObserver& observer() override { return *this; }
  FlashArray& flash() override { return *this; }
  void request_chip_reset(ResetCause cause, std::string_view why) override;
  // False (and a warning, once) while FOPT[RESET_PIN_CFG] disables RESET_b.
  bool reset_pin_works();

  // FlashArray: flash_ for the flash controller.
  std::uint32_t size() const override { return static_cast<std::uint32_t>(flash_.size()); }
  std::uint8_t byte(std::uint32_t address) const override { return flash_.at(address); }
  void store(std::uint32_t address, std::span<const std::uint8_t> bytes) override;
  // While a command runs, code fetched from flash collides with it.
  void set_command_running(bool running) override;

  // BoardObserver: what the models report, passed on.
  void on_pin(char port, unsigned pin, bool level, bool output) override;
  void on_uart_line(Cycles when, bool tx, bool level) override;
  void on_terminal_byte(std::uint8_t byte, bool framing_error) override;
  void on_port_byte(unsigned port, std::uint8_t byte, bool framing_error) override;
  void on_port_line(unsigned port, Cycles when, bool tx, bool level) override;
  // A byte to port's transcript and listeners.
  void port_byte(unsigned port, std::uint8_t byte, bool framing_error);
  void on_clocks(const Clocks& clocks) override;
  void on_i2c(const I2cBusEvent& event) override;
  void on_warning(const std::string& text) override;

  // CpuBus (board_bus.cpp): the peripheral windows.
  BusReply read(const BusAccess& access, std::uint32_t& value, std::string& fault) override;
  BusReply write(const BusAccess& access, std::uint32_t value, std::string& fault) override;
  bool can_access(std::uint32_t address, unsigned width, bool write) override;

  // SemihostingHost
  void write_output(int fd, std::string_view bytes) override;
  int read_char() override { return -1; }
  double seconds() const override;
  double tick_hz() const override { return clocks_.core_hz; }

  // SleepController (board_reset.cpp): the chip's power modes decide how
  // deep a sleep goes and what ends it.
  void entering_sleep(bool deep, bool wake_pending) override;
  bool may_wake(bool wake_pending) override;
  void woke() override;

  // board_reset.cpp: the image, the chip reset, the registers.
  void load_image();
  void chip_reset(bool power_on);
  std::uint32_t reg(Reg r) const;
  void set_reg(Reg r, std::uint32_t value);
  std::uint32_t read_flash_word(std::uint32_t address) const;
  // Flash or SRAM bytes [address, address + length) in the host's buffers,
  // or nullptr: the memory DMA0 reaches.
  std::uint8_t* host_pointer(std::uint32_t address, std::uint32_t length);

  // board_run.cpp: the run loop and what the core's stops mean.
  StopInfo run(Cycles limit, const std::function<bool()>* predicate);
  StopInfo step();
  StopInfo stop(StopReason reason) const;
  void fire_due_events();
  void reset_if_requested();
  void idle_until(Cycles limit);
  std::optional<StopInfo> on_core_stop(CoreStop why);
  void report_handler_loop();
  void report_lockup();
  std::string exception_name(unsigned number) const;

  // board_bus.cpp: windows and debugger access.
  void map_peripherals();
  Peripheral* find_peripheral(std::uint32_t address) const;
  void before_access(Cycles when);
  void after_access(const Peripheral& model, const BusAccess& access, std::uint32_t value);
  // A model holds the address, its gate is on and a register is there.
  static bool answers(const Peripheral* model, std::uint32_t address, unsigned width);
  std::string access_fault(const Peripheral* model, const BusAccess& access) const;
  bool debug_read(std::uint32_t address, std::span<std::uint8_t> out);
  bool debug_write(std::uint32_t address, std::span<const std::uint8_t> bytes);

  ElfImage image_;
  BoardOptions options_;
  std::vector<std::uint8_t> flash_;
  std::vector<std::uint8_t> ram_;
  Scheduler scheduler_;
  Nvic nvic_;
  Core core_;
  Clocks clocks_;
  SystemControlSpace scs_;
  std::unique_ptr<Kl46zPeripherals> chip_;
  std::unique_ptr<FrdmParts> frdm_;
  std::vector<BusWindow> windows_;  // sorted by base
  mutable const BusWindow* last_window_ = nullptr;

  bool reset_requested_ = false;
  bool stop_on_core_clock_change_ = false;  // run_for() is running
  bool core_clock_changed_ = false;
  std::string reset_reason_;
  ResetCause reset_cause_ = ResetCause::kPin;  // of the requested reset
  bool reset_pin_warned_ = false;
  bool lockup_resets_ = false;  // a reported lockup resets the chip (not one at the reset vector)
  std::atomic<bool> halt_{false};
  const std::function<bool()>* predicate_ = nullptr;
  bool resume_from_breakpoint_ = false;
  std::uint32_t breakpoint_pc_ = 0;
  std::optional<FaultReport> report_;
  StopInfo stuck_stop_;
  bool stuck_ = false;

  // Listeners.
  // What each port's terminal received, and who hears of it (0 is UART0).
  struct PortSide {
    std::string transcript;
    std::vector<ByteListener> listeners;
  };
  std::array<PortSide, kSerialPorts> ports_;
  std::vector<LedListener> led_listeners_;
  std::vector<LcdListener> lcd_listeners_;
  std::vector<AccessListener> access_listeners_;
  std::vector<OutputListener> output_listeners_;
  std::vector<BoardObserver*> observers_;
  std::vector<std::string> warnings_;
  std::string semihosting_output_;

  // Statistics and seconds.
  BoardStats stats_;
  double seconds_at_clock_change_ = 0;
  Cycles cycle_at_clock_change_ = 0;
};

}  // namespace quillop::sim
