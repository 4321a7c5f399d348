// FTFA example: erase a flash sector well above the image, check it with
// Read 1s Section, program one longword and read it back, then show the
// ACCERR a misaligned Program Longword gets. The longword is the run
// number: a board that keeps its flash (a real one, or quillop-board with
// --flash-image) finds the last run's number there and counts on.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_core.h"
#include "board/registers_ftfa.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

// The last 1 KiB sector of the 256 KiB flash: far above the image.
constexpr uint32_t kSector = 0x0003FC00;
constexpr uint32_t kSectorBytes = 1024;
constexpr uint32_t kErased = 0xFFFFFFFF;

constexpr uint8_t kCmdRead1sSection = 0x01;
constexpr uint8_t kCmdProgramLongword = 0x06;
constexpr uint8_t kCmdEraseFlashSector = 0x09;
constexpr uint8_t kMarginNormal = 0x00;

constexpr uint8_t kFstatCcif = 1U << 7;     // command complete; write 1 to launch
constexpr uint8_t kFstatRdcolerr = 1U << 6;
constexpr uint8_t kFstatAccerr = 1U << 5;
constexpr uint8_t kFstatFpviol = 1U << 4;
constexpr uint8_t kFstatMgstat0 = 1U << 0;

uint32_t ReadFlash(uint32_t address) {
  return *reinterpret_cast<const volatile uint32_t*>(address);  // NOLINT(performance-no-int-to-ptr): flash memory
}

// Code in SRAM: .ramfunc, copied there with the data at start-up; called
// with long_call, SRAM being beyond a BL's reach from the flash. (Only the
// ARM compiler has long_call; host analysis tools go without.)
#ifdef __arm__
#define RAM_FUNCTION __attribute__((section(".ramfunc"), long_call, noinline))
#else
#define RAM_FUNCTION
#endif

// Launches the command in the FCCOB registers and waits for it to finish.
// It runs from SRAM: the flash cannot be read while one of its commands
// runs, so no instruction may be fetched from it until CCIF is back.
// Interrupts are masked for the same reason: the vector table and the
// handlers are in the flash.
RAM_FUNCTION uint8_t LaunchFromRam() {
  const uint32_t primask = kl46z::MaskInterruptsSaving();
  kl46z::FTFA_FSTAT.write(kFstatCcif);
  while ((kl46z::FTFA_FSTAT.read() & kFstatCcif) == 0U) {
  }
  const uint8_t fstat = kl46z::FTFA_FSTAT.read();
  kl46z::RestoreInterrupts(primask);
  return fstat;
}

void LoadAddress(uint8_t command, uint32_t address) {
  using namespace kl46z;
  // A command may be set up only once the last one has completed, and
  // ACCERR and FPVIOL of the last one (write one to clear) would stop this
  // one from launching.
  while ((FTFA_FSTAT.read() & kFstatCcif) == 0U) {
  }
  FTFA_FSTAT.write(kFstatAccerr | kFstatFpviol);
  FTFA_FCCOB0.write(command);
  FTFA_FCCOB1.write(static_cast<uint8_t>(address >> 16));
  FTFA_FCCOB2.write(static_cast<uint8_t>(address >> 8));
  FTFA_FCCOB3.write(static_cast<uint8_t>(address));
}

uint8_t EraseSector(uint32_t address) {
  LoadAddress(kCmdEraseFlashSector, address);
  return LaunchFromRam();
}

// MGSTAT0 set: some bit in the range is not 1.
uint8_t ReadOnesSection(uint32_t address, uint16_t longwords) {
  LoadAddress(kCmdRead1sSection, address);
  kl46z::FTFA_FCCOB4.write(static_cast<uint8_t>(longwords >> 8));
  kl46z::FTFA_FCCOB5.write(static_cast<uint8_t>(longwords));
  kl46z::FTFA_FCCOB6.write(kMarginNormal);
  return LaunchFromRam();
}

// FCCOB4 is the longword's most significant byte, FCCOB7 the byte at the
// lowest address.
uint8_t ProgramLongword(uint32_t address, uint32_t value) {
  using namespace kl46z;
  LoadAddress(kCmdProgramLongword, address);
  FTFA_FCCOB4.write(static_cast<uint8_t>(value >> 24));
  FTFA_FCCOB5.write(static_cast<uint8_t>(value >> 16));
  FTFA_FCCOB6.write(static_cast<uint8_t>(value >> 8));
  FTFA_FCCOB7.write(static_cast<uint8_t>(value));
  return LaunchFromRam();
}

void PrintFstat(uint8_t fstat) {
  console::Write("FSTAT ");
  console::WriteHex(fstat, 2);
  if ((fstat & kFstatRdcolerr) != 0U) console::Write(" RDCOLERR");
  if ((fstat & kFstatAccerr) != 0U) console::Write(" ACCERR");
  if ((fstat & kFstatFpviol) != 0U) console::Write(" FPVIOL");
  if ((fstat & kFstatMgstat0) != 0U) console::Write(" MGSTAT0");
}

void PrintAddress(uint32_t address) {
  console::Write("0x");
  console::WriteHex(address, 8);
}

}  // namespace

int main() {
  console::Init();
  console::Write("FTFA example: erase and program the sector at ");
  PrintAddress(kSector);
  console::Write("\r\n");

  const uint32_t found = ReadFlash(kSector);
  const uint32_t run = found == kErased ? 1U : found + 1U;
  PrintAddress(kSector);
  console::Write(" holds ");
  console::WriteHex(found, 8);
  console::Write(found == kErased ? ": erased, run 1\r\n" : ": kept from the last run, run ");
  if (found != kErased) {
    console::WriteDecimal(run);
    console::Write("\r\n");
  }

  console::Write("erase sector: ");
  PrintFstat(EraseSector(kSector));
  console::Write("\r\nread 1s section: ");
  PrintFstat(ReadOnesSection(kSector, kSectorBytes / 4U));
  console::Write("\r\nprogram longword ");
  console::WriteHex(run, 8);
  console::Write(": ");
  PrintFstat(ProgramLongword(kSector, run));
  console::Write(", reads ");
  console::WriteHex(ReadFlash(kSector), 8);
  console::Write("\r\nread 1s section: ");
  PrintFstat(ReadOnesSection(kSector, kSectorBytes / 4U));

  // Program Longword needs a longword-aligned address: the command does
  // not run and ACCERR sets.
  console::Write("\r\nprogram longword at ");
  PrintAddress(kSector + 6U);
  console::Write(": ");
  PrintFstat(ProgramLongword(kSector + 6U, 0));
  console::Write("\r\ndone\r\n");
  for (;;) {
    __asm__ volatile("wfi");
  }
}
