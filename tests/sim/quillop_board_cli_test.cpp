// quillop-board as a command: its exit codes and messages for good and bad
// arguments, scripts and images (a malformed ELF must give a message, never
// a crash).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/image/elf_builder.h"

namespace quillop::sim {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string output;  // stdout, and stderr with it unless split
  std::string error;   // stderr when split
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quillop-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return file(name, std::string(bytes.begin(), bytes.end()));
  }

  // Standard output and standard error apart.
  Result run_split(const std::string& arguments) {
    const std::string errors = (dir_ / "stderr.txt").string();
    Result result = run(arguments + " 2>" + errors + " </dev/null", false);
    std::ifstream in(errors, std::ios::binary);
    result.error.assign(std::istreambuf_iterator<char>(in), {});
    return result;
  }

  static Result run(const std::string& arguments, bool with_stderr = true) {
    const std::string command = std::string(QUILLOP_BOARD_COMMAND) + " " + arguments + (with_stderr ? " 2>&1" : "");
    Result result{-1, {}, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
      return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
  }

  static std::string firmware() { return std::string(QUILLOP_FIRMWARE_DIR) + "/quillop.elf"; }
  static std::string image(const char* name) {
    return std::string(QUILLOP_FIRMWARE_DIR) + "/tests/images/" + name + ".elf";
  }

  fs::path dir_;
};

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
  const Result help = run_split("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.error, "");
  EXPECT_EQ(help.output.rfind("usage: quillop-board [options] IMAGE.elf\n", 0), 0U) << help.output;
  // Every option has its line.
  for (const char* option : {"--script FILE", "--timeout SECONDS", "--transcript FILE", "--leds FILE",
                             "--record FILE", "--no-fast-forward", "--no-crystal", "--host-baud RATE",
                             "--pty ", "--pty-link PATH", "--pty-no-wait", "--gdb PORT", "--trace FILE",
                             "--vcd FILE", "--stats", "--uart1 pty|stdio|FILE", "--uart2 pty|stdio|FILE",
                             "--uart1-baud RATE", "--uart2-baud RATE", "-h, --help", "-V, --version"}) {
    EXPECT_NE(help.output.find("\n  " + std::string(option)), std::string::npos) << option;
  }
  // Every script command that takes arguments is named with them.
  for (const char* command : {"press SW1|SW3", "accel X Y Z", "mag X Y Z", "light N", "touch N|off", "uart1 send"}) {
    EXPECT_NE(help.output.find(command), std::string::npos) << command;
  }
  EXPECT_EQ(run_split("-h").output, help.output);

  const Result version = run_split("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.error, "");
  EXPECT_EQ(version.output.rfind("quillop-board " QUILLOP_VERSION "\nbuilt with ", 0), 0U) << version.output;
  std::istringstream lines(version.output);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    EXPECT_TRUE(line.rfind("built with ", 0) == 0 || line.rfind("linked with ", 0) == 0) << line;
  }
  EXPECT_EQ(run_split("--version " + firmware()).output, version.output) << "nothing runs";
}

// What --help lists, docs/virtual-board.md explains: every option there.
TEST_F(CliTest, EveryOptionOfTheHelpIsInTheGuide) {
  const Result help = run_split("--help");
  std::ifstream in(std::string(QUILLOP_SOURCE_DIR) + "/docs/virtual-board.md");
  const std::string guide((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(guide.empty());
  const std::regex option_line(R"(\n  (?:-\w, )?(--[a-z][a-z-]*))");
  unsigned options = 0;
  for (auto it = std::sregex_iterator(help.output.begin(), help.output.end(), option_line);
       it != std::sregex_iterator(); ++it, ++options) {
    const std::string option = (*it)[1];
    EXPECT_NE(guide.find("`" + option), std::string::npos) << option << " is not in docs/virtual-board.md";
  }
  EXPECT_GE(options, 17U) << help.output;
}

// An output that is an input (the script, the image) is refused before it
// could be overwritten.
TEST_F(CliTest, NoOutputOverwritesTheScriptOrTheImage) {
  const std::string script = file("s.qs", "delay 1ms\n");
  fs::copy_file(firmware(), dir_ / "image.elf");
  const std::string image = (dir_ / "image.elf").string();
  // The same file by another name counts as the same file.
  const std::string other_name = (dir_ / "." / "s.qs").string();
  for (const char* option : {"--transcript", "--leds", "--record", "--vcd", "--trace", "--uart1", "--uart2"}) {
    for (const auto& [output, what] : {std::pair{other_name, "the script"}, std::pair{image, "the image"}}) {
      std::string arguments = option;
      arguments += " " + output;
      arguments += " --script " + script;
      arguments += " " + image;
      const Result r = run_split(arguments);
      EXPECT_EQ(r.status, 2) << arguments;
      EXPECT_EQ(r.error, "quillop-board: " + output + " is " + what + ", not a file to write\n") << arguments;
    }
  }
  std::ifstream in(script);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "delay 1ms\n");
  EXPECT_EQ(fs::file_size(image), fs::file_size(firmware()));
}

// A file that cannot be written is said before anything runs: no session is
// played only to be lost.
TEST_F(CliTest, OutputFilesThatCannotBeWrittenStopTheRunBeforeItStarts) {
  const std::string script = file("s.qs", "wait \"Press any key to start the round \"\n");
  const std::string nowhere = (dir_ / "no-such-dir" / "out").string();
  for (const char* option : {"--transcript", "--leds", "--record", "--vcd", "--trace", "--uart1", "--uart2"}) {
    std::string arguments = option;
    arguments += " " + nowhere;
    arguments += " --script " + script;
    arguments += " " + firmware();
    const Result r = run_split(arguments);
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_EQ(r.error, "quillop-board: cannot write " + nowhere + "\n") << option;
    EXPECT_EQ(r.output, "") << option << ": nothing may run";
  }
}

// A mistake on the command line is one line saying what is wrong, then the
// hint, on standard error, exit 2, nothing run; never the whole help.
TEST_F(CliTest, UsageErrorsAreOneLineAndAHint) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::string elf = firmware();
  const std::vector<Case> cases = {
      {"", "no image given (the firmware's ELF file, e.g. build/firmware/quillop.elf)"},
      {"--script s.qs", "no image given (the firmware's ELF file, e.g. build/firmware/quillop.elf)"},
      {"--frobnicate " + elf, "unknown option '--frobnicate'"},
      {"-x " + elf, "unknown option '-x'"},
      {"--frob=1 " + elf, "unknown option '--frob=1'"},
      {"--timeout", "--timeout needs a value"},
      {"--timeout -3 --script s " + elf, "--timeout needs a positive number of seconds, not '-3'"},
      {"--timeout=0 " + elf, "--timeout needs a positive number of seconds, not '0'"},
      {"--host-baud=fast " + elf, "--host-baud needs a positive rate, not 'fast'"},
      {"--script= " + elf, "--script needs a file name"},
      {elf + " --record", "--record needs a value"},
      {"a.elf b.elf", "more than one image: 'a.elf' and 'b.elf'"},
      {"--pty-no-wait " + elf, "--pty-no-wait needs --pty"},
      {"--pty=yes " + elf, "--pty takes no value"},
      {"--no-crystal=1 " + elf, "--no-crystal takes no value"},
      {"--help=me", "--help takes no value"},
      {"--gdb=port " + elf, "--gdb needs a TCP port number (0 to 65535), not 'port'"},
      {"--vcd= " + elf, "--vcd needs a file name"},
      {"--trace= " + elf, "--trace needs a file name"},
      {"--record= " + elf, "--record needs a file name"},
      {"--leds", "--leds needs a value"},
      {elf + " --pty-link", "--pty-link needs a value"},
      {"--gdb 65536 " + elf, "--gdb needs a TCP port number (0 to 65535), not '65536'"},
      {"--timeout=5s " + elf, "--timeout needs a positive number of seconds, not '5s'"},
      {"--host-baud 0 " + elf, "--host-baud needs a positive rate, not '0'"},
      {"--stats=yes " + elf, "--stats takes no value"},
      {"--pty-no-wait=1 --pty " + elf, "--pty-no-wait takes no value"},
      {"--version=2", "--version takes no value"},
      {"--no-fast-forward=0 " + elf, "--no-fast-forward takes no value"},
      {"-- --script s.qs", "more than one image: '--script' and 's.qs'"},
      {"--uart1 stdio --uart2 stdio --pty " + elf,
       "--uart1 stdio and --uart2 stdio: only one port can have standard input and output"},
      {"--uart2=stdio " + elf, "--uart2 stdio needs --pty: standard input and output are UART0's otherwise"},
      {"--uart1 pty --script s.qs " + elf, "--uart1 pty is for play, not for --script (use --uart1 FILE)"},
      {"--pty --uart2 stdio --script s.qs " + elf, "--uart2 stdio is for play, not for --script (use --uart2 FILE)"},
      {"--uart1= " + elf, "--uart1 needs pty, stdio or a file name"},
      {"--uart2", "--uart2 needs a value"},
      {"--uart1-baud 0 " + elf, "--uart1-baud needs a positive rate, not '0'"},
      {"--uart2-baud=fast " + elf, "--uart2-baud needs a positive rate, not 'fast'"},
  };
  for (const Case& c : cases) {
    const Result r = run_split(c.arguments);
    EXPECT_EQ(r.status, 2) << c.arguments;
    EXPECT_EQ(r.error, "quillop-board: " + c.message + "\nTry 'quillop-board --help' for more information.\n")
        << c.arguments;
    EXPECT_EQ(r.output, "") << c.arguments;
  }
}

// Every option with a value takes it either way; --help after a good
// command line shows that it parsed (a bad one is a usage error instead).
TEST_F(CliTest, EveryValueOptionTakesBothSpellings) {
  for (const char* option : {"--script", "--transcript", "--leds", "--record", "--trace", "--vcd", "--pty-link",
                             "--timeout", "--host-baud", "--gdb", "--uart1", "--uart2", "--uart1-baud",
                             "--uart2-baud"}) {
    for (const char* between : {" ", "="}) {
      const std::string arguments = std::string(option) + between + "4800 --help";
      const Result r = run_split(arguments);
      EXPECT_EQ(r.status, 0) << arguments << ": " << r.error;
      EXPECT_EQ(r.output.rfind("usage: ", 0), 0U) << arguments;
    }
  }
  for (const char* flags : {"--no-fast-forward --no-crystal --stats", "--pty --pty-no-wait"}) {
    const Result r = run_split(std::string(flags) + " --help");
    EXPECT_EQ(r.status, 0) << flags << ": " << r.error;
  }
}

TEST_F(CliTest, OptionsTakeBothSpellingsAndDoubleDashEndsThem) {
  const std::string script = file("s.qs", "wait \"Press any key to start the round \"\n");
  const std::string transcript = (dir_ / "t.txt").string();
  // An image whose name starts with '-' after "--".
  fs::copy_file(firmware(), dir_ / "-image.elf");
  const Result r = run_split("--script=" + script + " --transcript=" + transcript + " --timeout=5 -- " +
                             (dir_ / "-image.elf").string());
  EXPECT_EQ(r.status, 0) << r.error;
  EXPECT_TRUE(fs::file_size(transcript) > 0);
}

// A board without its crystal or with another terminal baud runs the same
// inputs otherwise: the recording says how to replay it on the same board.
TEST_F(CliTest, ARecordingGivesTheBoardOptionsItsReplayNeeds) {
  const std::string script = file("s.qs", "delay 1ms\nsend \"x\"\ndelay 1ms\n");
  const struct {
    std::string options;
    std::string replay;
  } cases[] = {{"", "--script THIS_FILE quillop.elf"},
               {"--no-fast-forward --timeout 9", "--script THIS_FILE quillop.elf"},
               {"--no-crystal --host-baud=4800", "--script THIS_FILE --no-crystal --host-baud 4800 quillop.elf"},
               {"--host-baud 115200", "--script THIS_FILE --host-baud 115200 quillop.elf"},
               {"--uart2-baud=19200 --uart1-baud 4800",
                "--script THIS_FILE --uart1-baud 4800 --uart2-baud 19200 quillop.elf"},
               {"--semihosting", "--script THIS_FILE --semihosting quillop.elf"}};
  for (const auto& c : cases) {
    const std::string record = (dir_ / "r.qs").string();
    std::string arguments = c.options;
    arguments += " --record " + record;
    arguments += " --script " + script;
    arguments += " " + firmware();
    const Result r = run_split(arguments);
    ASSERT_EQ(r.status, 0) << c.options << ": " << r.error;
    std::ifstream in(record);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\n# Replay it: quillop-board " + c.replay + "\n"), std::string::npos)
        << c.options << ":\n" << text;
  }
}

TEST_F(CliTest, BadImagesNameTheFileAndTheReason) {
  std::ifstream in(firmware(), std::ios::binary);
  ASSERT_TRUE(in) << "build the firmware preset first: " << firmware();
  const std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(good.size(), 64U);
  auto patched = [&](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good;
    bytes[offset] = value;
    return bytes;
  };
  std::vector<std::uint8_t> huge_phoff = good;
  test::Put32(huge_phoff, 28, 0xFFFFFFF0);
  const std::vector<std::uint8_t> outside =
      test::BuildElf({test::TestSegment{0x20010000, 0x20010000, {1, 2, 3, 4}}}, {}, 0x20010001);
  const std::string script = file("s.script", "delay 1ms\n");

  struct Case {
    std::string path;
    const char* message;
  };
  const std::vector<Case> cases = {
      {file("text.elf", std::string("not an ELF file at all\n")), ""},
      {file("empty.elf", std::string()), ""},
      {file("truncated.elf", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)), ""},
      {file("class.elf", patched(4, 2)), ""},          // ELFCLASS64
      {file("machine.elf", patched(18, 0x3E)), ""},    // x86-64
      {file("offsets.elf", huge_phoff), ""},
      {file("outside.elf", outside), "outside flash"},
      {(dir_ / "missing.elf").string(), ""}};
  for (const Case& c : cases) {
    const Result r = run("--script " + script + " " + c.path);
    EXPECT_EQ(r.status, 2) << c.path << ": " << r.output;
    EXPECT_NE(r.output.find(c.path + ": "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
  }
}

TEST_F(CliTest, ScriptErrorsNameTheLine) {
  const std::string bad = file("bad.script", "wait \"Welcome\"\n\nexpect-leds red=maybe\n");
  const Result syntax = run("--script " + bad + " " + firmware());
  EXPECT_EQ(syntax.status, 2);
  EXPECT_NE(syntax.output.find(bad + ":3: red must be on or off"), std::string::npos) << syntax.output;
  EXPECT_EQ(syntax.output.find("Welcome"), std::string::npos) << "nothing may run";

  const Result missing = run("--script " + (dir_ / "none.script").string() + " " + firmware());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("cannot read the script"), std::string::npos);
}

TEST_F(CliTest, ScriptOutcomes) {
  const std::string transcript = (dir_ / "out.txt").string();
  const std::string leds = (dir_ / "leds.txt").string();
  const std::string good = file("good.script",
                                "wait \"Press any key to start the round \"\n"
                                "expect-leds red=off green=off display=0000\n");
  const Result ok = run("--script " + good + " --transcript " + transcript + " --leds " + leds +
                        " " + firmware());
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("Welcome to Quillop!"), std::string::npos) << ok.output;
  std::ifstream written(transcript, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(written)), {});
  EXPECT_NE(bytes.find("Press any key to start the round "), std::string::npos);
  EXPECT_TRUE(fs::file_size(leds) > 0);

  const std::string timeout = file("timeout.script", "# wait for nothing\nwait \"Goodbye\"\n");
  const Result waited = run("--timeout 0.5 --script " + timeout + " " + firmware());
  EXPECT_EQ(waited.status, 1);
  EXPECT_NE(waited.output.find(timeout + ":2: wait \"Goodbye\" timed out after 0.5 s"),
            std::string::npos)
      << waited.output;
  EXPECT_NE(waited.output.find("Welcome to Quillop!\\r\\n"), std::string::npos) << "what was seen";

  // Time runs forward only: an instant already past is a failed script.
  const std::string past = file("past.script", "delay 10ms\nat 1000\n");
  const Result late = run_split("--script " + past + " " + firmware());
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.error.rfind("quillop-board: " + past + ":2: at 1000: the board is already at cycle ", 0), 0U)
      << late.error;

  const std::string lit = file("lit.script", "wait \"round \"\nexpect-leds red=on\n");
  const Result mismatch = run("--script " + lit + " " + firmware());
  EXPECT_EQ(mismatch.status, 1);
  EXPECT_NE(mismatch.output.find(lit + ":2: expected red=on, the LEDs show red=off"),
            std::string::npos)
      << mismatch.output;
}

// UART1 and UART2 talk with their own terminals while UART0 talks: each
// port's bytes byte for byte in its own transcript file (and --uart2 FILE),
// a recording of the session replays them exactly, and a failed check says
// which port it was on.
TEST_F(CliTest, Uart1AndUart2TalkThroughScriptsTranscriptsAndFiles) {
  const std::string script = file("talk.qs",
                                  "uart2 wait \"UART2 here\\r\\n\"\n"
                                  "uart1 expect-output \"UART1 here\\r\\n\"\n"
                                  "send \"zero\"\n"
                                  "uart1 send \"one\"\n"
                                  "uart2 send \"\\x00two\\xFF\"\n"
                                  "uart1 wait \"one\"\n"
                                  "uart2 wait \"two\\xFF\"\n"
                                  "wait \"zero\"\n"
                                  "uart1 expect-output \"\"\n");
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string uart2_bytes = std::string("UART2 here\r\n\0two\xFF", 17);
  const Result ran = run_split("--script " + script + " --transcript " + (dir_ / "out.txt").string() +
                               " --uart2 " + (dir_ / "uart2.bin").string() + " --record " +
                               (dir_ / "r.qs").string() + " " + image("uarts"));
  ASSERT_EQ(ran.status, 0) << ran.error;
  EXPECT_EQ(ran.output, "UART0 here\r\nzero") << "only UART0's bytes on standard output";
  EXPECT_EQ(read(dir_ / "out.txt"), "UART0 here\r\nzero");
  EXPECT_EQ(read(dir_ / "out.uart1.txt"), "UART1 here\r\none");
  EXPECT_EQ(read(dir_ / "out.uart2.txt"), uart2_bytes);
  EXPECT_EQ(read(dir_ / "uart2.bin"), uart2_bytes);
  const std::string recording = read(dir_ / "r.qs");
  EXPECT_NE(recording.find("\nuart1 send \"one\"\nuart2 send \"\\x00two\\xFF\"\n"), std::string::npos) << recording;

  const Result replayed = run_split("--script " + (dir_ / "r.qs").string() + " --transcript " +
                                    (dir_ / "again").string() + " " + image("uarts"));
  ASSERT_EQ(replayed.status, 0) << replayed.error;
  EXPECT_EQ(read(dir_ / "again.uart1"), "UART1 here\r\none");
  EXPECT_EQ(read(dir_ / "again.uart2"), uart2_bytes);

  const std::string wrong = file("wrong.qs", "uart2 wait \"here\\r\\n\"\nuart2 send \"ab\"\ndelay 5ms\n"
                                             "uart2 expect-output \"ac\"\n");
  const Result failed = run_split("--script " + wrong + " " + image("uarts"));
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.error, "quillop-board: " + wrong + ":4: expected the firmware to have sent \"ac\" on UART2, it sent "
                          "\"ab\" (they differ from byte 1 on)\n");
}

// A port that sent nothing and has no terminal leaves no transcript file;
// one given a terminal always has its file, even empty.
TEST_F(CliTest, APortTranscriptIsWrittenWhenThePortSentOrHasATerminal) {
  const std::string script = file("s.qs", "delay 5ms\n");
  const std::string out = (dir_ / "t.log").string();
  ASSERT_EQ(run_split("--script " + script + " --transcript " + out + " " + image("idle")).status, 0);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(dir_ / "t.uart1.log"));
  EXPECT_FALSE(fs::exists(dir_ / "t.uart2.log"));
  const Result attached = run_split("--script " + script + " --transcript " + out + " --uart1 " +
                                    (dir_ / "u1").string() + " " + image("idle"));
  ASSERT_EQ(attached.status, 0) << attached.error;
  EXPECT_TRUE(fs::exists(dir_ / "t.uart1.log"));
  EXPECT_EQ(fs::file_size(dir_ / "t.uart1.log"), 0U);
  EXPECT_FALSE(fs::exists(dir_ / "t.uart2.log"));
}

TEST_F(CliTest, FirmwareInAFaultHandlerExitsThree) {
  // The fault image without a case selected executes an undefined instruction.
  const std::string script = file("wait.script", "delay 10ms\nwait \"never\"\n");
  const Result fault = run("--script " + script + " " + image("faults"));
  EXPECT_EQ(fault.status, 3) << fault.output;
  EXPECT_NE(fault.output.find(script + ":1: the firmware stopped in HardFault (exception 3), stacked PC 0x"),
            std::string::npos)
      << fault.output;
  EXPECT_NE(fault.output.find("undefined instruction"), std::string::npos) << fault.output;
}

// --flash-image: the flash an image programmed is there in the next run,
// where another image is programmed over only the sectors it occupies.
TEST_F(CliTest, FlashImageKeepsTheFlashAcrossRuns) {
  const std::string flash = (dir_ / "flash.bin").string();
  const std::string script = file("run.script", "delay 200ms\n");
  const auto word_at = [&flash](std::uint32_t address) {
    std::ifstream in(flash, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.size(), 256U * 1024U);
    std::uint32_t word = 0;
    for (unsigned i = 0; i < 4 && address + i < bytes.size(); ++i) {
      word |= static_cast<std::uint32_t>(bytes[address + i]) << (8 * i);
    }
    return word;
  };
  const Result first = run("--flash-image " + flash + " --script " + script + " " + image("flash"));
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(word_at(0x3FC00), 0xCAFEF00DU);  // programmed by the firmware
  EXPECT_EQ(word_at(0x3F800), 0x47702002U);  // its own code, reprogrammed

  const Result second = run("--flash-image " + flash + " --script " + script + " " + image("idle"));
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(word_at(0x3FC00), 0xCAFEF00DU);  // a sector the new image leaves alone
  EXPECT_EQ(word_at(0x40C), 0xFFFFFFFEU);    // the new image's own field

  const std::string wrong = file("wrong.bin", std::string(1000, '\xFF'));
  const Result bad = run("--flash-image " + wrong + " --script " + script + " " + image("idle"));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.output.find(wrong + ": a flash image holds 262144 bytes, this one 1000"),
            std::string::npos)
      << bad.output;
}

// A session with --flash-image starts from the flash its file held and
// writes its end back there: its recording keeps the starting flash beside
// it (RECORD.flash) and the replay command starts from that.
TEST_F(CliTest, ARecordingWithAFlashImageReplaysFromTheFlashItStartedFrom) {
  const std::string flash = (dir_ / "flash.bin").string();
  const std::string record = (dir_ / "r.qs").string();
  const std::string script = file("run.script", "delay 200ms\n");
  const auto word_at = [](const std::string& path, std::uint32_t address) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::uint32_t word = 0;
    for (unsigned i = 0; i < 4 && address + i < bytes.size(); ++i) {
      word |= static_cast<std::uint32_t>(bytes[address + i]) << (8 * i);
    }
    return word;
  };
  const Result session =
      run("--flash-image " + flash + " --record " + record + " --script " + script + " " + image("flash"));
  ASSERT_EQ(session.status, 0) << session.output;
  std::ifstream in(record);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("\n# Replay it: quillop-board --script THIS_FILE --flash-image r.qs.flash flash.elf\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(fs::file_size(record + ".flash"), 256U * 1024U);
  EXPECT_EQ(word_at(record + ".flash", 0x3FC00), 0xFFFFFFFFU) << "erased when the session began";
  EXPECT_EQ(word_at(flash, 0x3FC00), 0xCAFEF00DU) << "programmed by the session";

  const Result replay = run("--flash-image " + record + ".flash --script " + record + " " + image("flash"));
  EXPECT_EQ(replay.status, 0) << replay.output;
  EXPECT_EQ(word_at(record + ".flash", 0x3FC00), 0xCAFEF00DU) << "the replay's end written back";

  const Result clash = run("--flash-image " + record + ".flash --record " + record + " --script " + script +
                           " " + image("flash"));
  EXPECT_EQ(clash.status, 2) << clash.output;
  EXPECT_NE(clash.output.find("is the flash image, not a file to write"), std::string::npos) << clash.output;
}

// --semihosting, as QEMU's -semihosting: the console output on standard
// output, the firmware's exit ending the run with its status. Without it
// the image's BKPT 0xAB is a HardFault, as on a board with no debugger.
TEST_F(CliTest, SemihostingPrintsAndExitsWithTheFirmware) {
  const std::string script = file("long.script", "delay 10s\n");
  const Result on = run_split("--semihosting --script " + script + " " + image("bench_empty"));
  EXPECT_EQ(on.status, 0) << on.error;
  EXPECT_EQ(on.output, "00000000\n");
  EXPECT_NE(on.error.find("the firmware exited with status 0"), std::string::npos) << on.error;

  const Result off = run("--script " + script + " " + image("bench_empty"));
  EXPECT_EQ(off.status, 3) << off.output;
  EXPECT_NE(off.output.find("HardFault"), std::string::npos) << off.output;
}

}  // namespace
}  // namespace quillop::sim
