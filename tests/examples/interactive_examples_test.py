"""The example firmwares in the board's own interactive terminal: tmux
runs `quillop-board --host-baud 115200 NAME.elf` 80x40 (room for every
line a test reads), the test presses the buttons with the panel's keys
(Ctrl-] 1, Ctrl-] 3) and reads the screen: the console lines above, the
LEDs, LCD and held buttons on the panel's bottom line.

Usage: python3 interactive_examples_test.py QUILLOP_BOARD EXAMPLES_DIR [TestCase.test_name ...]

The board is paced to the wall clock; waits have generous deadlines so
that a broken board fails instead of hanging, and nothing is judged by how
long it took.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BOARD = None
EXAMPLES = None
DEADLINE = float(os.environ.get('QUILLOP_TEST_DEADLINE', '60'))  # seconds; only reached when something is broken


def wait_for(predicate, what):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("gave up waiting for " + what)


class BoardInTmux(unittest.TestCase):
    """One example on the board in a detached tmux session of its own."""

    def start(self, example):
        if not shutil.which("tmux"):
            self.skipTest("tmux is not installed")
        elf = os.path.join(EXAMPLES, example + ".elf")
        if not os.path.isfile(elf):
            self.skipTest("%s is not built" % elf)
        self.socket = "quillop-%s-%d" % (example, os.getpid())
        self.addCleanup(self.tmux, "kill-server")
        scratch = tempfile.mkdtemp(prefix="quillop-examples-")
        self.addCleanup(shutil.rmtree, scratch, True)
        self.status_file = os.path.join(scratch, "status")
        command = "%s --host-baud 115200 %s; echo $? > %s; sleep 600" % (BOARD, elf, self.status_file)
        self.tmux("new-session", "-d", "-s", "play", "-x", "80", "-y", "40",
                  "env TERM=xterm-256color LANG=C.UTF-8 sh -c '%s'" % command)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), capture_output=True, text=True,
                              timeout=DEADLINE)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "play").stdout

    def panel(self):
        lines = self.screen().splitlines()
        return lines[-1].rstrip() if lines else ""

    def console(self):
        """The screen above the panel, one console line per screen line."""
        return [line.rstrip() for line in self.screen().splitlines()[:-1]]

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "play", *keys)

    def wait_panel(self, text, what):
        wait_for(lambda: text in self.panel(), what + " (panel: %r)" % text)

    def wait_console(self, line, count=1):
        wait_for(lambda: self.console().count(line) >= count, "%d x %r on the console" % (count, line))

    def exit_status(self):
        if not os.path.exists(self.status_file):
            return ""
        with open(self.status_file) as f:
            return f.read().strip()

    def quit(self):
        self.keys("C-]", "q")
        self.assertEqual(wait_for(self.exit_status, "the board to quit"), "0")


class ButtonCounterTest(BoardInTmux):
    def test_sw1_counts_sw3_resets_on_the_panel_and_the_console(self):
        self.start("button_counter")
        self.wait_console("PORT interrupt example: SW1 counts up, SW3 resets the count")
        self.assertIn("quillop-board: button_counter.elf, UART0 115200 8N1.", self.screen())
        self.wait_console("count 0")
        self.wait_panel("LCD[   0]", "the count on the LCD")

        self.keys("C-]", "1")  # pressed
        self.wait_panel("LCD[   1] SW1", "SW1 held, one press counted")
        self.wait_console("count 1")
        self.assertIn("quillop-board: SW1 pressed", self.console())
        self.keys("C-]", "1")  # released
        wait_for(lambda: self.panel().endswith("LCD[   1]"), "SW1 released")
        time.sleep(0.3)  # the example counts a press only after 30 ms released
        self.keys("C-]", "1")
        self.wait_panel("LCD[   2] SW1", "the second press")
        self.wait_console("count 2")
        self.keys("C-]", "1")
        wait_for(lambda: self.panel().endswith("LCD[   2]"), "SW1 released again")

        self.keys("C-]", "3")
        self.wait_panel("LCD[   0] SW3", "SW3 clearing the count")
        self.wait_console("count 0", 2)
        self.keys("C-]", "3")
        wait_for(lambda: self.panel().endswith("LCD[   0]"), "SW3 released")
        self.assertEqual(self.console().count("count 1"), 1, self.screen())
        self.quit()


class LcdClockTest(BoardInTmux):
    def test_the_clock_ticks_blinks_stops_and_restarts_on_the_panel(self):
        self.start("lcd_clock")
        self.wait_console("SLCD example: a mm:ss clock on the LCD, the colon blinking each second")
        self.wait_panel("LCD[00:00]", "the clock at 00:00")
        self.wait_console("00:01")
        # Each second shows with the colon lit, then without it.
        self.wait_panel("LCD[00:02]", "second 2, colon lit")
        self.wait_panel("LCD[0002]", "second 2, colon dark")
        self.wait_console("00:02")

        # SW1 stops it with the colon steady; SW3 sets it to 00:00; SW1
        # starts it again.
        self.keys("C-]", "1")
        stopped = wait_for(lambda: [l for l in self.console() if l.startswith("stopped at 00:0")], "the stop")[0]
        shown = "LCD[%s]" % stopped[len("stopped at "):]
        self.wait_panel(shown + " SW1", "the stopped time, colon lit, SW1 held")
        self.keys("C-]", "1")
        wait_for(lambda: self.panel().endswith(shown), "SW1 released")
        time.sleep(1.5)
        self.assertTrue(self.panel().endswith(shown), "the stopped clock went on: " + self.panel())
        self.keys("C-]", "3")
        self.wait_panel("LCD[00:00] SW3", "SW3 setting it to 00:00")
        self.keys("C-]", "3")
        wait_for(lambda: self.panel().endswith("LCD[00:00]"), "SW3 released")
        self.keys("C-]", "1")
        self.wait_console("started at 00:00")
        self.keys("C-]", "1")
        self.wait_console("00:01", 2)
        self.wait_panel("LCD[00:01]", "the clock going on from 00:00")

        self.keys("C-]", "r")  # the reset button: it starts again from power-on
        self.wait_console("SLCD example: a mm:ss clock on the LCD, the colon blinking each second", 2)
        self.wait_panel("LCD[00:00]", "the clock at 00:00 after the reset")
        self.wait_panel("LCD[00:01]", "and counting")
        self.quit()


class PtyNoteTest(unittest.TestCase):
    def test_the_note_names_the_terminal_baud(self):
        """--pty tells which baud to open the port at: the --host-baud one."""
        elf = os.path.join(EXAMPLES, "button_counter.elf")
        if not os.path.isfile(elf):
            self.skipTest("%s is not built" % elf)
        board = subprocess.Popen([BOARD, "--pty", "--host-baud", "115200", elf],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(board.stderr.close)
        self.addCleanup(board.wait, DEADLINE)
        self.addCleanup(board.kill)
        ready, _, _ = select.select([board.stderr], [], [], DEADLINE)
        self.assertTrue(ready, "no note from the board")
        note = board.stderr.readline().decode()
        self.assertRegex(note, r"^quillop-board: UART0 is on (/dev/pts/\d+) \(picocom -b 115200 \1\)$")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: interactive_examples_test.py QUILLOP_BOARD EXAMPLES_DIR [TestCase.test_name ...]")
    BOARD, EXAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    del sys.argv[1:3]
    unittest.main()
