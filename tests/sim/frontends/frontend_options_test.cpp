#include "sim/frontends/frontend_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillop::sim {
namespace {

using Args = std::vector<std::string>;

TEST(FrontendOptions, TakesItsOwnAndLeavesTheRestInOrder) {
  Args args = {"--script", "s.txt", "--pty-link=/tmp/tty", "--gdb", "0", "--trace", "t.txt",
               "--vcd=w.vcd", "--stats", "image.elf", "--timeout", "5"};
  FrontendOptions options;
  std::string error;
  ASSERT_TRUE(take_frontend_options(args, options, error)) << error;
  EXPECT_EQ(args, (Args{"--script", "s.txt", "image.elf", "--timeout", "5"}));
  EXPECT_TRUE(options.pty);  // a link needs the pseudo-terminal
  EXPECT_EQ(options.pty_link, "/tmp/tty");
  EXPECT_EQ(options.gdb_port, 0);
  EXPECT_EQ(options.trace_file, "t.txt");
  EXPECT_EQ(options.vcd_file, "w.vcd");
  EXPECT_TRUE(options.stats);
}

TEST(FrontendOptions, BadValuesAreRefusedSayingWhich) {
  struct Case {
    Args args;
    const char* error;
  };
  const Case cases[] = {
      {{"--gdb"}, "--gdb needs a value"},
      {{"--gdb", "65536"}, "--gdb needs a TCP port number (0 to 65535), not '65536'"},
      {{"--gdb=33x"}, "--gdb needs a TCP port number (0 to 65535), not '33x'"},
      {{"--gdb", "-1"}, "--gdb needs a TCP port number (0 to 65535), not '-1'"},
      {{"--trace="}, "--trace needs a file name"},
      {{"--vcd", ""}, "--vcd needs a file name"},
      {{"image.elf", "--pty-link"}, "--pty-link needs a value"},
  };
  for (const Case& c : cases) {
    Args args = c.args;
    FrontendOptions options;
    std::string error;
    EXPECT_FALSE(take_frontend_options(args, options, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(FrontendOptions, FlagsWithAValueAreNotTheirs) {
  // "--pty=x" is no spelling of --pty: left for the caller to call unknown.
  Args args = {"--pty=x", "--stats=1", "--ptyfoo"};
  FrontendOptions options;
  std::string error;
  ASSERT_TRUE(take_frontend_options(args, options, error));
  EXPECT_EQ(args, (Args{"--pty=x", "--stats=1", "--ptyfoo"}));
  EXPECT_FALSE(options.pty);
  EXPECT_FALSE(options.stats);
}

}  // namespace
}  // namespace quillop::sim
