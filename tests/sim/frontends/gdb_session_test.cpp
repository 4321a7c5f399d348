#include "sim/frontends/gdb_session.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/frontends/gdb_registers.h"

namespace quillop::sim::gdb {
namespace {

// A core with 64 bytes of memory at 0x1FFFE000 and a log of what the stub
// asked of it.
class FakeTarget : public DebugTarget {
 public:
  static constexpr std::uint32_t kBase = 0x1FFFE000;

  FakeTarget() {
    for (unsigned i = 0; i < regs.size(); ++i) regs[i] = 0x11111111U * (i % 15) + i;
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i);
  }

  std::uint32_t read_register(CoreRegister reg) override { return regs.at(static_cast<unsigned>(reg)); }
  void write_register(CoreRegister reg, std::uint32_t value) override {
    regs.at(static_cast<unsigned>(reg)) = value;
  }
  bool read_memory(std::uint32_t address, std::span<std::uint8_t> out) override {
    if (address < kBase || address - kBase + out.size() > memory.size()) return false;
    std::copy_n(memory.begin() + (address - kBase), out.size(), out.begin());
    return true;
  }
  bool write_memory(std::uint32_t address, std::span<const std::uint8_t> bytes) override {
    if (address < kBase || address - kBase + bytes.size() > memory.size()) return false;
    std::copy(bytes.begin(), bytes.end(), memory.begin() + (address - kBase));
    return true;
  }
  void add_breakpoint(std::uint32_t address) override { log.push_back("break+" + std::to_string(address)); }
  void remove_breakpoint(std::uint32_t address) override { log.push_back("break-" + std::to_string(address)); }
  void add_watchpoint(std::uint32_t address, std::uint32_t length, Watch kind) override {
    log.push_back("watch+" + std::to_string(address) + "/" + std::to_string(length) + "/" + name(kind));
  }
  void remove_watchpoint(std::uint32_t address, std::uint32_t length, Watch kind) override {
    log.push_back("watch-" + std::to_string(address) + "/" + std::to_string(length) + "/" + name(kind));
  }
  void resume() override { log.emplace_back("resume"); }
  void step() override { log.emplace_back("step"); }
  void halt() override { log.emplace_back("halt"); }
  void reset() override { log.emplace_back("reset"); }
  void detach() override { log.emplace_back("detach"); }
  void kill() override { log.emplace_back("kill"); }

  static std::string name(Watch kind) {
    return kind == Watch::kWrite ? "w" : kind == Watch::kRead ? "r" : "a";
  }

  std::array<std::uint32_t, 21> regs{};
  std::array<std::uint8_t, 64> memory{};
  std::vector<std::string> log;
};

class GdbSessionTest : public testing::Test {
 protected:
  // Sends one packet and returns what the stub sent back, acks included.
  std::string raw(std::string_view bytes) {
    sent_.clear();
    session_.receive(bytes);
    return sent_;
  }
  // Sends one packet and returns the payload of the one reply packet, after
  // checking the ack and the reply's framing.
  std::string ask(std::string_view payload) {
    const std::string wire = raw(frame_packet(payload));
    return payload_of(wire);
  }
  static std::string payload_of(std::string wire) {
    if (!wire.empty() && wire[0] == '+') wire.erase(0, 1);
    if (wire.empty()) return "<no reply>";
    EXPECT_EQ(wire[0], '$');
    const auto hash = wire.rfind('#');
    EXPECT_EQ(wire.size(), hash + 3) << wire;
    std::string payload = wire.substr(1, hash - 1);
    EXPECT_EQ(frame_packet(payload), wire);
    return payload;
  }
  std::string hex_regs() const {
    std::string out;
    for (const RegisterSlot& slot : register_slots()) {
      out += to_hex_le32(target_.regs.at(static_cast<unsigned>(slot.reg)));
    }
    return out;
  }

  FakeTarget target_;
  std::string sent_;
  Session session_{target_, [this](std::string_view bytes) { sent_.append(bytes); }};
};

TEST_F(GdbSessionTest, AnswersTheHandshakeGdbMultiarchSends) {
  const std::string supported = ask("qSupported:multiprocess+;swbreak+;hwbreak+;qRelocInsn+;vContSupported+");
  EXPECT_NE(supported.find("PacketSize=4000"), std::string::npos);
  EXPECT_NE(supported.find("qXfer:features:read+"), std::string::npos);
  EXPECT_EQ(ask("qAttached"), "1");
  EXPECT_EQ(ask("qC"), "QC1");
  EXPECT_EQ(ask("qfThreadInfo"), "m1");
  EXPECT_EQ(ask("qsThreadInfo"), "l");
  EXPECT_EQ(ask("Hg0"), "OK");
  EXPECT_EQ(ask("vCont?"), "vCont;c;C;s;S");
  EXPECT_EQ(ask("vMustReplyEmpty"), "");
  EXPECT_EQ(ask("qTStatus"), "");
  EXPECT_EQ(ask("?").substr(0, 3), "T05");
  EXPECT_TRUE(target_.log.empty());  // the board stays halted at reset throughout
}

TEST_F(GdbSessionTest, TargetDescriptionReadInSmallChunksIsTheWholeDocument) {
  std::string xml;
  for (std::uint32_t offset = 0; offset < 0x10000; offset += 0x3d) {
    char request[64];
    std::snprintf(request, sizeof request, "qXfer:features:read:target.xml:%x,3d", offset);
    const std::string reply = ask(request);
    ASSERT_FALSE(reply.empty());
    ASSERT_TRUE(reply[0] == 'm' || reply[0] == 'l') << reply;
    const auto chunk = unescape_binary(std::string_view(reply).substr(1));
    ASSERT_TRUE(chunk.has_value());
    xml.append(chunk->begin(), chunk->end());
    if (reply[0] == 'l') break;
  }
  EXPECT_EQ(xml, target_description_xml());
  EXPECT_EQ(ask("qXfer:features:read:target.xml:ffff,10"), "l");
  EXPECT_EQ(ask("qXfer:features:read:other.xml:0,100"), "E00");
}

TEST_F(GdbSessionTest, DescriptionNamesTheCortexMRegistersGdbLooksFor) {
  const std::string_view xml = target_description_xml();
  for (const char* text : {"org.gnu.gdb.arm.m-profile", "name=\"xpsr\" bitsize=\"32\" regnum=\"25\"",
                           "name=\"msp\"", "name=\"psp\"", "name=\"primask\"", "name=\"control\"",
                           "name=\"pc\"", "name=\"sp\""}) {
    EXPECT_NE(xml.find(text), std::string_view::npos) << text;
  }
}

TEST_F(GdbSessionTest, RegisterFileInTheOrderOfTheDescription) {
  EXPECT_EQ(ask("g"), hex_regs());
  EXPECT_EQ(hex_regs().size(), 21U * 8U);

  std::string written;
  for (std::uint32_t i = 0; i < 21; ++i) written += to_hex_le32(0xA0000000U + i);
  EXPECT_EQ(ask("G" + written), "OK");
  EXPECT_EQ(target_.regs[15], 0xA000000FU);  // pc
  EXPECT_EQ(target_.regs[static_cast<unsigned>(CoreRegister::kXpsr)], 0xA0000010U);
  EXPECT_EQ(target_.regs[static_cast<unsigned>(CoreRegister::kControl)], 0xA0000014U);
  EXPECT_EQ(ask("G" + written.substr(8)), "E01");
}

TEST_F(GdbSessionTest, SingleRegistersByRemoteNumber) {
  struct Case {
    const char* number;
    CoreRegister reg;
  };
  for (const Case& c : {Case{"0", CoreRegister::kR0}, Case{"f", CoreRegister::kPc}, Case{"19", CoreRegister::kXpsr},
                        Case{"1a", CoreRegister::kMsp}, Case{"1b", CoreRegister::kPsp},
                        Case{"1c", CoreRegister::kPrimask}, Case{"1d", CoreRegister::kControl}}) {
    EXPECT_EQ(ask(std::string("P") + c.number + "=78563412"), "OK") << c.number;
    EXPECT_EQ(target_.regs[static_cast<unsigned>(c.reg)], 0x12345678U) << c.number;
    EXPECT_EQ(ask(std::string("p") + c.number), "78563412") << c.number;
  }
  // 16..24 are the FPA registers no Cortex-M has; 30 is past the end.
  for (const char* missing : {"10", "18", "1e"}) {
    EXPECT_EQ(ask(std::string("p") + missing), "E01") << missing;
    EXPECT_EQ(ask(std::string("P") + missing + "=00000000"), "E01") << missing;
  }
  EXPECT_EQ(ask("P0=1234"), "E01");
}

TEST_F(GdbSessionTest, MemoryReadAndWritten) {
  EXPECT_EQ(ask("m1fffe004,4"), "04050607");
  EXPECT_EQ(ask("M1fffe000,2:abcd"), "OK");
  EXPECT_EQ(target_.memory[0], 0xAB);
  EXPECT_EQ(target_.memory[1], 0xCD);
  // Binary data with every byte that must travel escaped.
  const std::array<std::uint8_t, 5> tricky = {'#', '$', '}', '*', 0x00};
  EXPECT_EQ(ask("X1fffe010,5:" + escape_binary(tricky)), "OK");
  EXPECT_TRUE(std::equal(tricky.begin(), tricky.end(), target_.memory.begin() + 0x10));
  EXPECT_EQ(ask("X1fffe000,0:"), "OK");  // GDB's probe for X support
}

TEST_F(GdbSessionTest, BadMemoryRequestsAreErrorsNotCrashes) {
  EXPECT_EQ(ask("m0,4"), "E14");
  EXPECT_EQ(ask("M0,1:00"), "E14");
  EXPECT_EQ(ask("m1fffe000"), "E01");
  EXPECT_EQ(ask("M1fffe000,2:ab"), "E01");     // length says 2, data has 1
  EXPECT_EQ(ask("X1fffe000,2:a"), "E01");
  EXPECT_EQ(ask("Mzz,1:00"), "E01");
}

TEST_F(GdbSessionTest, ContinueRunsUntilTheRunLoopReportsAStop) {
  ask("qSupported:swbreak+;hwbreak+");
  EXPECT_EQ(ask("Z0,1a4,2"), "OK");
  EXPECT_EQ(raw(frame_packet("c")), "+");  // no reply until the target stops
  EXPECT_TRUE(session_.running());
  EXPECT_EQ(target_.log.back(), "resume");
  target_.regs[15] = 0x1A4;
  sent_.clear();
  session_.report_stop({StopEvent::Kind::kBreakpoint, 0x1A4, Watch::kWrite, {}});
  const std::string stop = payload_of(sent_);
  EXPECT_EQ(stop.substr(0, 3), "T05");
  EXPECT_NE(stop.find("swbreak:;"), std::string::npos);
  EXPECT_NE(stop.find("0f:a4010000;"), std::string::npos);  // pc comes along
  EXPECT_FALSE(session_.running());
  EXPECT_EQ(ask("?"), stop);
}

TEST_F(GdbSessionTest, StopReasonsAsGdbReadsThem) {
  ask("qSupported:swbreak+;hwbreak+");
  ask("Z1,200,2");
  struct Case {
    StopEvent stop;
    const char* signal;
    const char* reason;  // must appear in the reply, or "" for none
  };
  const Case cases[] = {
      {{StopEvent::Kind::kBreakpoint, 0x200, Watch::kWrite, {}}, "T05", "hwbreak:;"},
      {{StopEvent::Kind::kWatchpoint, 0x1FFFE000, Watch::kWrite, {}}, "T05", "watch:1fffe000;"},
      {{StopEvent::Kind::kWatchpoint, 0x1FFFE004, Watch::kRead, {}}, "T05", "rwatch:1fffe004;"},
      {{StopEvent::Kind::kWatchpoint, 0x1FFFE008, Watch::kAccess, {}}, "T05", "awatch:1fffe008;"},
      {{StopEvent::Kind::kStep, 0, Watch::kWrite, {}}, "T05", ""},
      {{StopEvent::Kind::kInterrupt, 0, Watch::kWrite, {}}, "T02", ""},
  };
  for (const Case& c : cases) {
    raw(frame_packet("c"));
    sent_.clear();
    session_.report_stop(c.stop);
    const std::string stop = payload_of(sent_);
    EXPECT_EQ(stop.substr(0, 3), c.signal) << stop;
    EXPECT_NE(stop.find(c.reason), std::string::npos) << stop;
    if (c.stop.kind != StopEvent::Kind::kBreakpoint) {
      EXPECT_EQ(stop.find("break:"), std::string::npos) << stop;
    }
  }
}

TEST_F(GdbSessionTest, BreakReasonOnlyWhenGdbSaidItUnderstandsIt) {
  ask("qSupported:multiprocess+");
  ask("Z0,100,2");
  raw(frame_packet("c"));
  sent_.clear();
  session_.report_stop({StopEvent::Kind::kBreakpoint, 0x100, Watch::kWrite, {}});
  EXPECT_EQ(payload_of(sent_).find("break"), std::string::npos);
}

TEST_F(GdbSessionTest, FaultStopTellsTheConsoleWhyThenStopsWithSigsegv) {
  raw(frame_packet("c"));
  sent_.clear();
  session_.report_stop({StopEvent::Kind::kFault, 0, Watch::kWrite, "HardFault at 0x000001a4"});
  const auto split = sent_.find("$T");
  ASSERT_NE(split, std::string::npos);
  const std::string console = payload_of(sent_.substr(0, split));
  ASSERT_EQ(console[0], 'O');
  const auto text = from_hex(console.substr(1));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(std::string(text->begin(), text->end()), "HardFault at 0x000001a4\n");
  EXPECT_EQ(payload_of(sent_.substr(split)).substr(0, 3), "T0b");
}

TEST_F(GdbSessionTest, InterruptByteHaltsOnlyARunningTarget) {
  raw("\x03");
  EXPECT_TRUE(target_.log.empty());
  raw(frame_packet("c"));
  EXPECT_EQ(raw("\x03"), "");  // the reply comes with the stop
  EXPECT_EQ(target_.log.back(), "halt");
  session_.report_stop({StopEvent::Kind::kInterrupt, 0, Watch::kWrite, {}});
  EXPECT_EQ(payload_of(sent_).substr(0, 3), "T02");
}

TEST_F(GdbSessionTest, StepAndContinueForms) {
  struct Case {
    const char* packet;
    const char* action;
    std::uint32_t pc;  // expected pc afterwards
  };
  for (const Case& c : {Case{"s", "step", 0x0F}, Case{"c", "resume", 0x0F}, Case{"c1a4", "resume", 0x1A4},
                        Case{"s1b0", "step", 0x1B0}, Case{"C05;1c0", "resume", 0x1C0}, Case{"S05", "step", 0x1C0},
                        Case{"vCont;c", "resume", 0x1C0}, Case{"vCont;s:1;c", "step", 0x1C0},
                        Case{"vCont;C05:1", "resume", 0x1C0}}) {
    target_.log.clear();
    if (std::string_view(c.packet) == "s") target_.regs[15] = 0x0F;
    raw(frame_packet(c.packet));
    ASSERT_EQ(target_.log, std::vector<std::string>{c.action}) << c.packet;
    EXPECT_EQ(target_.regs[15], c.pc) << c.packet;
    session_.report_stop({StopEvent::Kind::kStep, 0, Watch::kWrite, {}});
  }
}

TEST_F(GdbSessionTest, PacketsWhileRunningAreIgnored) {
  raw(frame_packet("c"));
  EXPECT_EQ(raw(frame_packet("g")), "+");
  EXPECT_EQ(target_.log, std::vector<std::string>{"resume"});
}

TEST_F(GdbSessionTest, BreakpointsAreCountedSoTheTargetSeesOneOfEach) {
  EXPECT_EQ(ask("Z0,100,2"), "OK");
  EXPECT_EQ(ask("Z1,100,2"), "OK");
  EXPECT_EQ(ask("Z0,100,2"), "OK");
  EXPECT_EQ(target_.log, std::vector<std::string>{"break+256"});
  EXPECT_EQ(ask("z0,100,2"), "OK");
  EXPECT_EQ(ask("z1,100,2"), "OK");
  EXPECT_EQ(target_.log.size(), 1U);
  EXPECT_EQ(ask("z1,100,2"), "E01");  // no hardware breakpoint left there
  EXPECT_EQ(ask("z0,100,2"), "OK");
  EXPECT_EQ(target_.log.back(), "break-256");
  EXPECT_EQ(ask("z0,100,2"), "E01");
  // At least four hardware breakpoints, as the Cortex-M0+ offers.
  for (const char* address : {"200", "204", "208", "20c", "210", "214"}) {
    EXPECT_EQ(ask(std::string("Z1,") + address + ",2"), "OK") << address;
  }
}

TEST_F(GdbSessionTest, WatchpointKindsAndCounting) {
  EXPECT_EQ(ask("Z2,1fffe000,4"), "OK");
  EXPECT_EQ(ask("Z3,1fffe000,4"), "OK");
  EXPECT_EQ(ask("Z4,1fffe004,1"), "OK");
  EXPECT_EQ(ask("Z2,1fffe000,4"), "OK");
  EXPECT_EQ(ask("Z2,1fffe000,0"), "E01");
  const std::uint32_t base = FakeTarget::kBase;
  const std::vector<std::string> added = {"watch+" + std::to_string(base) + "/4/w",
                                          "watch+" + std::to_string(base) + "/4/r",
                                          "watch+" + std::to_string(base + 4) + "/1/a"};
  EXPECT_EQ(target_.log, added);
  EXPECT_EQ(ask("z2,1fffe000,4"), "OK");
  EXPECT_EQ(target_.log.size(), 3U);
  EXPECT_EQ(ask("z2,1fffe000,4"), "OK");
  EXPECT_EQ(target_.log.back(), "watch-" + std::to_string(base) + "/4/w");
  EXPECT_EQ(ask("z2,1fffe000,4"), "E01");
  EXPECT_EQ(ask("Z5,0,4"), "E01");
}

TEST_F(GdbSessionTest, DetachTakesOutEveryPointAndLetsTheBoardRun) {
  ask("Z0,100,2");
  ask("Z2,1fffe000,4");
  target_.log.clear();
  EXPECT_EQ(ask("D"), "OK");
  EXPECT_TRUE(session_.finished());
  const std::set<std::string> log(target_.log.begin(), target_.log.end());
  EXPECT_EQ(log, (std::set<std::string>{"break-256", "watch-" + std::to_string(FakeTarget::kBase) + "/4/w",
                                        "detach"}));
  EXPECT_EQ(target_.log.back(), "detach");
  EXPECT_EQ(raw(frame_packet("g")), "");  // the session is over
}

TEST_F(GdbSessionTest, LostConnectionActsAsDetach) {
  ask("Z1,100,2");
  target_.log.clear();
  session_.disconnect();
  EXPECT_EQ(target_.log, (std::vector<std::string>{"break-256", "detach"}));
  session_.disconnect();
  EXPECT_EQ(target_.log.size(), 2U);
}

TEST_F(GdbSessionTest, KillEndsTheBoardWithoutAReply) {
  EXPECT_EQ(raw(frame_packet("k")), "+");
  EXPECT_TRUE(session_.finished());
  EXPECT_EQ(target_.log.back(), "kill");
}

TEST_F(GdbSessionTest, AcknowledgementsAndRetransmission) {
  EXPECT_EQ(raw("$g#00"), "-");  // bad checksum: GDB sends it again
  const std::string reply = raw(frame_packet("qC"));
  EXPECT_EQ(reply, "+" + frame_packet("QC1"));
  EXPECT_EQ(raw("-"), frame_packet("QC1"));  // GDB missed it: once more
  EXPECT_EQ(raw("+"), "");
}

TEST_F(GdbSessionTest, NoAckModeStopsTheAcks) {
  EXPECT_EQ(raw(frame_packet("QStartNoAckMode")), "+" + frame_packet("OK"));
  EXPECT_EQ(raw(frame_packet("qC")), frame_packet("QC1"));
  EXPECT_EQ(raw("$g#00"), "");
  EXPECT_EQ(raw("-"), "");
}

TEST_F(GdbSessionTest, MonitorResetKeepsTheBoardHalted) {
  const std::string wire = raw(frame_packet("qRcmd," + to_hex(std::span<const std::uint8_t>(
                                                         reinterpret_cast<const std::uint8_t*>("reset"), 5))));
  EXPECT_EQ(target_.log, std::vector<std::string>{"reset"});
  EXPECT_NE(wire.find("$O"), std::string::npos);
  EXPECT_EQ(payload_of(wire.substr(wire.rfind('$'))), "OK");
  EXPECT_FALSE(session_.running());
}

TEST_F(GdbSessionTest, UnknownPacketsGetTheEmptyReply) {
  for (const char* packet : {"qOffsets", "QNonStop:1", "vFlashErase:0,400", "bc", "!"}) {
    EXPECT_EQ(ask(packet), "") << packet;
  }
}

}  // namespace
}  // namespace quillop::sim::gdb
