// quillop-board: the virtual FRDM-KL46Z running a firmware image.
//
// Exit codes: 0 done; 1 a script's expectation or wait failed; 2 bad
// arguments, script or image (nothing ran); 3 the firmware stopped in a
// fault or default handler.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "sim/board.h"
#include "sim/build_info.h"
#include "sim/command_line.h"
#include "sim/frontends/play_loop.h"
#include "sim/frontends/recorders.h"
#include "sim/image/elf.h"
#include "sim/led_timeline.h"
#include "sim/memory_map.h"
#include "sim/script.h"
#include "sim/script_runner.h"
#include "sim/session_recorder.h"

namespace {

using namespace quillop::sim;

constexpr int kExitBadInput = 2;
const std::string kProgram = "quillop-board";

// The board's warnings (a baud mismatch, an unmodelled register) on stderr
// as they happen.
class WarningPrinter final : public BoardObserver {
 public:
  void on_warning(const std::string& text) override {
    std::fprintf(stderr, "quillop-board: %s\n", text.c_str());
  }
};

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// The flash a previous run left in path, if there is one: true unless the
// file exists but cannot be read or is no flash image.
bool LoadFlashImage(const std::string& path, std::vector<std::uint8_t>& flash, std::string& error) {
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) {
    return true;
  }
  std::string bytes;
  if (!ReadFile(path, bytes)) {
    error = path + ": cannot read the flash image";
    return false;
  }
  if (bytes.size() != kFlashSize) {
    error = path + ": a flash image holds " + std::to_string(kFlashSize) + " bytes, this one " +
            std::to_string(bytes.size());
    return false;
  }
  flash.assign(bytes.begin(), bytes.end());
  return true;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// With --flash-image, a recording keeps the flash its session started from
// beside it: the session writes its own end back to the flash image, and a
// replay from that would start elsewhere.
std::string FlashAtStartPath(const Arguments& args) {
  return args.record_file.empty() || args.flash_image.empty() ? std::string()
                                                               : args.record_file + ".flash";
}

// UART1's and UART2's transcript: the --transcript file with ".uart1" or
// ".uart2" before the extension of its last component ("out.txt":
// "out.uart1.txt"; "out" and ".hidden": at the end).
std::string PortTranscriptFile(const std::string& transcript, unsigned port) {
  const std::string tag = ".uart" + std::to_string(port);
  const std::size_t name = transcript.find_last_of('/') + 1;  // npos + 1 is 0
  const std::size_t dot = transcript.find_last_of('.');
  if (dot == std::string::npos || dot <= name) return transcript + tag;
  return transcript.substr(0, dot) + tag + transcript.substr(dot);
}

// A port has a terminal of the front end's (--uart1, --uart2).
bool Attached(const Arguments& args, unsigned port) {
  return args.frontend.uarts[port].kind != PortTerminal::Kind::kNone;
}

// The files a run writes in any case (the per-port transcripts of ports
// without a terminal only if they sent anything).
std::vector<std::string> OutputFiles(const Arguments& args) {
  std::vector<std::string> files = {args.transcript_file, args.leds_file, args.record_file,
                                     FlashAtStartPath(args)};
  for (unsigned port = 1; port < Board::kSerialPorts; ++port) {
    if (args.frontend.uarts[port].kind == PortTerminal::Kind::kFile) files.push_back(args.frontend.uarts[port].file);
    if (Attached(args, port) && !args.transcript_file.empty()) {
      files.push_back(PortTranscriptFile(args.transcript_file, port));
    }
  }
  return files;
}

// No output may overwrite an input: recording a replay over its own script
// would lose the script. The flash image is read and written back: no other
// output may be it, and it may be neither the script nor the image.
bool OutputsSpareInputs(const Arguments& args, std::string& error) {
  const auto overwrites = [&error](const std::string& output, const std::string& input, const char* what) {
    std::error_code ignored;
    if (output.empty() || input.empty() || !std::filesystem::equivalent(output, input, ignored)) {
      return false;
    }
    error = output + " is " + what + ", not a file to write";
    return true;
  };
  std::vector<std::string> outputs = OutputFiles(args);
  outputs.insert(outputs.end(), {args.frontend.trace_file, args.frontend.vcd_file});
  for (unsigned port = 1; port < Board::kSerialPorts && !args.transcript_file.empty(); ++port) {
    outputs.push_back(PortTranscriptFile(args.transcript_file, port));
  }
  for (const std::string& output : outputs) {
    if (overwrites(output, args.script, "the script") || overwrites(output, args.image, "the image") ||
        overwrites(output, args.flash_image, "the flash image")) {
      return false;
    }
  }
  return !overwrites(args.flash_image, args.script, "the script") &&
         !overwrites(args.flash_image, args.image, "the image");
}

// Every output file can be opened before anything runs: a session should
// not be played only to find its recording cannot be written.
bool CheckWritable(const std::vector<std::string>& paths, std::string& error) {
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) {
      error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

// The options a replay needs to run the same board, and the image: a
// board without its crystal, with another terminal baud, answering
// semihosting calls or starting from other flash is another board.
std::string ReplayArguments(const Arguments& args) {
  std::string text;
  if (!args.board.crystal_present) text += "--no-crystal ";
  const std::pair<const char*, double> bauds[] = {{"--host-baud", args.board.host_baud},
                                                   {"--uart1-baud", args.board.uart1_host_baud},
                                                   {"--uart2-baud", args.board.uart2_host_baud}};
  for (const auto& [option, baud] : bauds) {
    if (baud == BoardOptions{}.host_baud) continue;
    std::ostringstream rate;
    rate << baud;
    text += std::string(option) + " " + rate.str() + " ";
  }
  if (args.board.semihosting) text += "--semihosting ";
  if (const std::string flash = FlashAtStartPath(args); !flash.empty()) {
    text += "--flash-image " + BaseName(flash) + " ";
  }
  return text + BaseName(args.image);
}

// What the header says of the flash a replay starts from.
std::string ReplayNote(const Arguments& args) {
  const std::string flash = FlashAtStartPath(args);
  return flash.empty() ? std::string()
                       : BaseName(flash) + " holds the flash this session started from; the replay\n"
                         "writes its own end back to it, so replay from a copy to replay again.";
}

// What a run leaves besides its exit status: the transcript, the LED
// timeline and the recorded script, written when the run has ended.
class RunOutputs {
 public:
  RunOutputs(Board& board, const Arguments& args)
      : board_(board), args_(args), leds_(board) {
    if (!args.record_file.empty()) {
      record_.emplace(board, ReplayArguments(args), ReplayNote(args));
    }
    if (!FlashAtStartPath(args).empty()) {
      const std::vector<std::uint8_t>& flash = board.flash_contents();
      flash_at_start_.assign(flash.begin(), flash.end());
    }
  }

  SessionRecorder* recorder() { return record_ ? &*record_ : nullptr; }

  // Writes the files; false (and says so) if one could not be written.
  bool write() {
    bool ok = write_one(args_.transcript_file, board_.transcript());
    for (unsigned port = 1; port < Board::kSerialPorts && !args_.transcript_file.empty(); ++port) {
      if (Attached(args_, port) || !board_.transcript(port).empty()) {
        ok = write_one(PortTranscriptFile(args_.transcript_file, port), board_.transcript(port)) && ok;
      }
    }
    ok = write_one(args_.leds_file, leds_.text()) && ok;
    if (record_) ok = write_one(args_.record_file, record_->finish()) && ok;
    ok = write_one(FlashAtStartPath(args_), flash_at_start_) && ok;
    return ok;
  }

 private:
  static bool write_one(const std::string& path, const std::string& text) {
    if (path.empty() || WriteFile(path, text)) return true;
    std::fprintf(stderr, "quillop-board: cannot write %s\n", path.c_str());
    return false;
  }

  Board& board_;
  const Arguments& args_;
  LedTimeline leds_;
  std::optional<SessionRecorder> record_;
  std::string flash_at_start_;
};

int RunScript(Board& board, const Arguments& args, const std::vector<ScriptCommand>& commands,
              RunOutputs& outputs) {
  ScriptRunner runner(board, args.script, ScriptRunOptions{args.timeout, stdout, outputs.recorder()});
  const ScriptOutcome outcome = runner.run(commands);
  std::fflush(stdout);
  if (!outcome.message.empty()) {
    std::fprintf(stderr, "quillop-board: %s\n", outcome.message.c_str());
  }
  return ExitCode(outcome);
}

int UsageError(const std::string& error) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram.c_str(), error.c_str(), TryHelp(kProgram).c_str());
  return kExitBadInput;
}

int Run(const Arguments& args) {
  std::vector<ScriptCommand> commands;
  if (!args.script.empty()) {
    std::string text;
    if (!ReadFile(args.script, text)) {
      std::fprintf(stderr, "%s: %s: cannot read the script\n", kProgram.c_str(), args.script.c_str());
      return kExitBadInput;
    }
    commands = ParseScript(text, args.script);
  } else if (!can_play(args.frontend)) {
    std::fputs(how_to_play(kProgram).c_str(), stderr);
    return kExitBadInput;
  }
  std::string error;
  if (!OutputsSpareInputs(args, error) ||
      !CheckWritable(OutputFiles(args), error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram.c_str(), error.c_str());
    return kExitBadInput;
  }
  ElfImage image = LoadElfFile(args.image);
  BoardOptions options = args.board;
  if (!args.flash_image.empty() && !LoadFlashImage(args.flash_image, options.flash_contents, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram.c_str(), error.c_str());
    return kExitBadInput;
  }
  Board board(image, options);
  if (args.board.semihosting) {
    board.add_output_listener([](int fd, std::string_view bytes) {
      std::FILE* out = fd == 2 ? stderr : stdout;
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fflush(out);
    });
  }
  std::unique_ptr<Recorders> recorders = Recorders::attach(board, args.frontend, error);
  if (!recorders) {
    std::fprintf(stderr, "%s: %s\n", kProgram.c_str(), error.c_str());
    return kExitBadInput;
  }
  RunOutputs outputs(board, args);
  for (const std::string& warning : board.warnings()) {
    std::fprintf(stderr, "%s: %s\n", kProgram.c_str(), warning.c_str());
  }
  WarningPrinter warnings;
  int status = 0;
  if (!args.script.empty()) {
    board.add_observer(warnings);
    status = RunScript(board, args, commands, outputs);
  } else {
    status = play(board, args.frontend, args.image, recorders.get(), outputs.recorder());
  }
  std::fputs(recorders->finish().c_str(), stderr);
  if (!outputs.write() && status == 0) status = kExitBadInput;
  if (!args.flash_image.empty()) {
    const std::vector<std::uint8_t>& flash = board.flash_contents();
    if (!WriteFile(args.flash_image, std::string(flash.begin(), flash.end()))) {
      std::fprintf(stderr, "%s: %s: cannot write the flash image\n", kProgram.c_str(),
                   args.flash_image.c_str());
      if (status == 0) status = kExitBadInput;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string error;
  if (!ParseArguments(std::vector<std::string>(argv + 1, argv + argc), args, error)) {
    return UsageError(error);
  }
  if (args.help) {
    std::fputs(Usage(kProgram).c_str(), stdout);
    return 0;
  }
  if (args.version) {
    std::fputs(version_text().c_str(), stdout);
    return 0;
  }
  try {
    return Run(args);
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram.c_str(), e.what());
  } catch (const ElfError& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram.c_str(), e.what());
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram.c_str(), e.what());
  }
  return kExitBadInput;
}
