"""Sessions recorded with --record and replayed with --script: a game over
--pty (wrong answers, retries, a reset from the debugger in mid-round), the
same in the board's own terminal (Ctrl-] r), one driven by a script, one
under the debugger alone, sessions through a firmware stuck in a fault
handler, and one with the push buttons. Each replay must end with status 0 and give the recorded session's
transcript, LED timeline and VCD byte for byte; a changed firmware or an
edited script must fail the replay at the first difference. Also: --pty
holds the chip in reset until a terminal opens the pseudo-terminal.

Usage: python3 record_replay_test.py QUILLOP_BOARD QUILLOP_ELF [TestCase.test_name ...]

Waits have generous deadlines so that a broken board fails instead of
hanging; nothing is judged by how long it took.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import unittest

import board_frontends_test as frontends
from board_frontends_test import BoardProcess, Reader, Scratch, wait_for

OUTPUTS = ("transcript", "leds", "vcd")


def output_options(scratch, tag):
    """--transcript, --leds and --vcd into files named after tag."""
    args = []
    for kind in OUTPUTS:
        args += ["--" + kind, scratch.path("%s.%s" % (tag, kind))]
    return args


def read(path):
    with open(path, "rb") as f:
        return f.read()


def next_step(rest):
    """After a verdict: the retry loop asks again, or the round ends with the next prompt."""
    if b"Press any key to start the round" in rest:
        return "next"
    return "again" if b"Guess again quick!" in rest else None


def guess_until_judged(reader, write, after):
    """Wrong answers and retries: guesses 0, 1, 2, ... until the round ends.
    Returns the offset after the prompt of the next round."""
    for digit in "0123456789ABCDEF":
        write(digit.encode())
        took = reader.wait_for(b"\r\n", reader.wait_for(b"Your input '" + digit.encode() + b"' took:", after))
        ended = wait_for(lambda: next_step(reader.pump()[took:]), "the verdict on " + digit)
        if ended == "next":
            return reader.wait_for(b"Press any key to start the round", took)
        after = reader.wait_for(b"Guess again quick!", took)
    raise AssertionError("sixteen guesses and no verdict")


class Gdb:
    """A minimal remote-protocol client: enough to continue, interrupt and reset."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.settimeout(frontends.DEADLINE)
        self.buffer = b""
        self.command(b"QStartNoAckMode")

    def send(self, payload):
        self.sock.sendall(b"$%s#%02x" % (payload, sum(payload) % 256))

    def reply(self):
        while True:
            match = re.search(rb"\$([^#]*)#..", self.buffer)
            if match:
                self.buffer = self.buffer[match.end():]
                return match.group(1)
            self.buffer += self.sock.recv(4096)

    def command(self, payload):
        self.send(payload)
        reply = self.reply()
        while reply.startswith(b"O") and reply != b"OK":  # console output first
            reply = self.reply()
        return reply

    def interrupt(self):
        self.sock.sendall(b"\x03")
        return self.reply()

    def close(self):
        self.sock.close()


class Replay(Scratch):
    def replay(self, script, elf=None, tag="replayed"):
        return subprocess.run([frontends.BOARD, "--script", script] + output_options(self, tag) +
                              [elf or frontends.ELF], capture_output=True, timeout=frontends.DEADLINE)

    def assert_replays_exactly(self, script, elf=None):
        text = read(script).decode()
        self.assertRegex(text, r"\nat \d+\n", "no input at a cycle")
        result = self.replay(script, elf)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        for kind in OUTPUTS:
            recorded, replayed = read(self.path("recorded." + kind)), read(self.path("replayed." + kind))
            if elf is None:  # the game says something; the fault image never does
                self.assertGreater(len(recorded), 0, kind)
            self.assertEqual(recorded, replayed, "the replay's %s differs" % kind)
        return text

    def changed_firmware(self, old, new):
        """The game with one text of its changed, as a firmware that now behaves otherwise."""
        image = read(frontends.ELF)
        self.assertEqual(image.count(old), 1, old)
        path = self.path("changed.elf")
        with open(path, "wb") as f:
            f.write(image.replace(old, new))
        return path

    def assert_fails_at_the_first_difference(self, script):
        lines = read(script).decode().split("\n")
        checks = expect_output_commands(lines)

        # A firmware whose verdict reads otherwise: the first check that saw
        # the verdict fails, saying what was expected and what came, and
        # nothing after it runs.
        line = next(n for n, text in checks if "You got it wrong!" in text)
        other = self.replay(script, self.changed_firmware(b"You got it wrong!", b"You got it Wrong!"))
        self.assertEqual(other.returncode, 1, other.stderr)
        self.assertRegex(other.stderr.decode(),
                         r"^quillop-board: %s:%d: expected the firmware to have sent (\.\.\.)?\"[^\n]*You got it wrong![^\n]*\"(\.\.\.)?, "
                         r"it sent (\.\.\.)?\"[^\n]*You got it Wrong![^\n]*\"(\.\.\.)? \(they differ from byte \d+ on\)\n$"
                         % (re.escape(script), line))

        # The same firmware given another key for a guess: the check after
        # that key fails, and shows the key.
        guess = next(n for n, text in checks if "Your input '" in text)
        sent = max(i for i in range(guess - 1) if lines[i].startswith('send "'))
        lines[sent] = 'send "Z"'
        edited = self.path("edited.qs")
        with open(edited, "w") as f:
            f.write("\n".join(lines))
        changed = self.replay(edited)
        self.assertEqual(changed.returncode, 1, changed.stderr)
        self.assertRegex(changed.stderr.decode(),
                         r"^quillop-board: %s:%d: expected the firmware to have sent (\.\.\.)?\"[^\n]*\"(\.\.\.)?, "
                         r"it sent (\.\.\.)?\"[^\n]*Your input 'Z'[^\n]*\"(\.\.\.)? \(they differ from byte \d+ on\)\n$"
                         % (re.escape(edited), guess))


def expect_output_commands(lines):
    """(line number, the command's text with its continuation lines) of each expect-output."""
    commands = []
    for i, line in enumerate(lines):
        if line.startswith("expect-output "):
            end = i + 1
            while end < len(lines) and lines[end].lstrip().startswith('"'):
                end += 1
            commands.append((i + 1, "\n".join(lines[i:end])))
    return commands


class PtySessionTest(Replay):
    def test_a_game_over_the_pty_with_a_debugger_reset_replays_byte_for_byte(self):
        link, record = self.path("uart0"), self.path("session.qs")
        board = BoardProcess("--pty", "--pty-link=" + link, "--gdb", "0", "--record", record,
                             *output_options(self, "recorded"), frontends.ELF)
        self.addCleanup(board.stop, signal.SIGKILL)
        board.note_matching(r"holding the chip in reset until a terminal opens " + re.escape(link))
        port = int(board.note_matching(r"GDB server on 127\.0\.0\.1:(\d+)").group(1))
        gdb = Gdb(port)
        self.addCleanup(gdb.close)
        gdb.send(b"c")

        fd = os.open(link, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)
        board.note_matching(r"a terminal opened /dev/pts/\d+; the chip leaves reset")
        reader = Reader(fd)
        write = lambda b: os.write(fd, b)  # noqa: E731
        # Opened late, the terminal still sees the firmware from its first byte.
        start = reader.wait_for(b"Press any key to start the round")
        self.assertTrue(reader.data.startswith(b"\r\n"), reader.data[:40])
        write(b"x")
        end = guess_until_judged(reader, write, reader.wait_for(b"enter your guess", start))
        # A round, then the reset button from the debugger in the middle of the next.
        write(b"y")
        reader.wait_for(b"enter your guess", end)
        self.assertTrue(gdb.interrupt().startswith(b"T02"))
        self.assertEqual(gdb.command(b"qRcmd," + b"reset".hex().encode()), b"OK")
        gdb.send(b"c")
        welcome = reader.wait_for(b"Welcome to Quillop!", end)
        write(b"z")
        guess_until_judged(reader, write, reader.wait_for(b"enter your guess", welcome))
        self.assertEqual(board.stop(), 128 + signal.SIGTERM)

        text = self.assert_replays_exactly(record)
        self.assertEqual(text.count("\nreset\n"), 1, text)
        self.assertEqual(read(self.path("recorded.transcript")), reader.pump())
        self.assert_fails_at_the_first_difference(record)

    def test_the_chip_stays_in_reset_until_a_terminal_opens(self):
        # Nobody opens it: not a cycle runs, not a byte is sent.
        board = BoardProcess("--pty", "--stats", "--transcript", self.path("t"), frontends.ELF)
        self.addCleanup(board.stop, signal.SIGKILL)
        path = board.note_matching(r"UART0 is on (/dev/pts/\d+)").group(1)
        board.note_matching(r"holding the chip in reset until a terminal opens " + re.escape(path))
        self.assertEqual(board.stop(), 128 + signal.SIGTERM)
        self.assertRegex(board.notes.decode(), r"cycles\s+0\b")
        self.assertEqual(read(self.path("t")), b"")

        # --pty-no-wait: the firmware runs with nobody there.
        board = BoardProcess("--pty", "--pty-no-wait", "--vcd", self.path("v.vcd"), frontends.ELF)
        self.addCleanup(board.stop, signal.SIGKILL)
        board.note_matching(r"UART0 is on /dev/pts/\d+")
        def written_so_far():
            # The dump is written in blocks as the board runs: its last line
            # may be cut short.
            text = read(self.path("v.vcd")).decode()
            return text[:text.rfind("\n") + 1]
        def bytes_sent_so_far():
            # Only frames that began a whole frame before the last change
            # written: a block may end in the middle of one.
            changes = frontends.parse_vcd(written_so_far())
            last = max((stamp for line in changes.values() for stamp, _ in line), default=0)
            line = [(stamp, v) for stamp, v in changes.get("PTA2_UART0_TX", []) if stamp < last - 10 * frontends.BIT_NS]
            return frontends.decode_uart(line)
        wait_for(lambda: os.path.exists(self.path("v.vcd")) and len(bytes_sent_so_far()) > 20,
                 "output with no terminal")
        self.assertEqual(board.stop(), 128 + signal.SIGTERM)
        self.assertNotIn("holding the chip", board.notes.decode())


class GdbSessionTest(Replay):
    def test_a_session_under_the_debugger_notes_what_a_replay_cannot_repeat(self):
        # UART0 on standard input and output, as --gdb gives it without a terminal.
        record = self.path("session.qs")
        board = BoardProcess("--gdb", "0", "--record", record, *output_options(self, "recorded"), frontends.ELF,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(board.stop, signal.SIGKILL)
        gdb = Gdb(int(board.note_matching(r"GDB server on 127\.0\.0\.1:(\d+)").group(1)))
        self.addCleanup(gdb.close)
        # A write of the bytes flash already holds: it changes nothing, but
        # the script cannot know that.
        word = gdb.command(b"m0,4")
        self.assertEqual(gdb.command(b"M0,4:" + word), b"OK")
        gdb.send(b"c")
        reader = Reader(board.proc.stdout.fileno())
        start = reader.wait_for(b"Press any key to start the round")
        board.proc.stdin.write(b"x")
        board.proc.stdin.flush()
        reader.wait_for(b"enter your guess", start)
        self.assertTrue(gdb.interrupt().startswith(b"T02"))
        gdb.send(b"k")
        wait_for(lambda: board.proc.poll() is not None, "the board to end at the debugger's kill")
        self.assertEqual(board.stop(), 0)

        text = self.assert_replays_exactly(record)
        self.assertIn("\n# Not replayed: the debugger wrote memory at cycle 0; from here on the replay may differ.\n",
                      text)
        self.assertEqual(text.count("# Not replayed"), 1, text)
        self.assertEqual(text.count('\nsend "x"\n'), 1, text)


class InteractiveSessionTest(Replay):
    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), capture_output=True, text=True,
                              timeout=frontends.DEADLINE)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-S", "-200", "-t", "play").stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "play", *keys)

    def panel(self):
        """The LED panel's text on the bottom line: red, green, display bits."""
        return wait_for(lambda: re.search(r"\[R:(on|off) G:(on|off) ([01]{4})\]", self.screen()),
                        "the LED panel").groups()

    def test_a_game_in_this_terminal_with_ctrl_bracket_r_replays_byte_for_byte(self):
        if not shutil.which("tmux"):
            self.skipTest("tmux is not installed")
        self.socket = "quillop-rec-%d" % os.getpid()
        self.addCleanup(self.tmux, "kill-server")
        record, marker = self.path("session.qs"), self.path("done")
        command = "%s --record %s %s %s; echo $? > %s; sleep 600" % (
            frontends.BOARD, record, " ".join(output_options(self, "recorded")), frontends.ELF, marker)
        self.tmux("new-session", "-d", "-s", "play", "-x", "100", "-y", "50", "env TERM=xterm LANG=C.UTF-8 " + command)
        count = lambda text: self.screen().count(text)  # noqa: E731
        wait_for(lambda: count("Press any key to start the round") == 1, "the banner")
        self.keys("x")
        wait_for(lambda: count("Round Started") == 1, "a round")
        # The panel may lag the text: read the number once the round's LEDs are lit.
        wait_for(lambda: self.panel()[:2] == ("on", "on"), "the round's LEDs")
        # Two wrong answers, read off the LED panel, keep the round open.
        wrong = "%X" % ((int(self.panel()[2], 2) + 1) % 16)
        for replies in (1, 2):
            self.keys(wrong)
            wait_for(lambda: count("Your input '%s'" % wrong) == replies and
                     count("Guess again quick!") == replies, "the verdict on a wrong answer")
        self.keys("C-]", "r")  # the reset button in mid-round
        wait_for(lambda: count("Welcome to Quillop!") == 2, "the banner after the reset")
        self.keys("y")
        wait_for(lambda: count("Round Started") == 2, "a round after the reset")
        # The wrong answers before the reset may have been '3' too.
        threes = count("Your input '3'")
        self.keys("3")
        wait_for(lambda: count("Your input '3'") == threes + 1, "the last verdict")
        self.keys("C-]", "q")
        wait_for(lambda: os.path.exists(marker) and read(marker).strip(), "the board to quit")
        self.assertEqual(read(marker).strip(), b"0")
        text = self.assert_replays_exactly(record)
        self.assertEqual(text.count("\nreset\n"), 1, text)


class ScriptedSessionTest(Replay):
    GAME = """wait "Press any key to start the round "
send "s"
wait "within 5 seconds\\r\\n"
answer-wrong
delay 700ms
answer-wrong
delay 400ms
answer
wait "Press any key to start the round "
delay 1.0731ms
send "s"
wait "within 5 seconds\\r\\n"
delay 1200ms
reset
wait "Press any key to start the round "
send "t"
wait "within 5 seconds\\r\\n"
delay 6s
answer
wait "Press any key to start the round "
"""

    def test_a_scripted_game_with_retries_and_a_reset_replays_byte_for_byte(self):
        game, record = self.path("game.qs"), self.path("session.qs")
        with open(game, "w") as f:
            f.write(self.GAME)
        result = subprocess.run([frontends.BOARD, "--script", game, "--record", record] +
                                output_options(self, "recorded") + [frontends.ELF],
                                capture_output=True, timeout=frontends.DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = self.assert_replays_exactly(record)
        self.assertEqual(text.count("\nsend "), 7, text)
        self.assertEqual(text.count("\nreset\n"), 1, text)
        self.assertIn("You still have time!", text)
        self.assert_fails_at_the_first_difference(record)


def faults_image():
    """The board test image that ends in HardFault at once (an undefined instruction)."""
    return os.path.join(os.path.dirname(frontends.ELF), "tests", "images", "faults.elf")


class FaultSessionTest(Replay):
    """A firmware stuck in a fault handler is part of the session: the replay
    goes through the fault, as the session did, instead of ending at it."""

    def test_a_fault_seen_over_the_pty_replays(self):
        link, record = self.path("uart0"), self.path("session.qs")
        board = BoardProcess("--pty", "--pty-link", link, "--record", record, *output_options(self, "recorded"),
                             faults_image())
        self.addCleanup(board.stop, signal.SIGKILL)
        board.note_matching(r"holding the chip in reset")
        fd = os.open(link, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)
        board.note_matching(r"the firmware stopped in HardFault")
        self.assertEqual(board.stop(), 128 + signal.SIGTERM)
        text = self.assert_replays_exactly(record, faults_image())
        self.assertEqual(text.count('\nexpect-fault "HardFault"\n'), 1, text)

    def test_a_scripted_session_through_faults_and_a_reset_replays_and_records_the_same_script(self):
        game, record, again = self.path("faults.qs"), self.path("session.qs"), self.path("again.qs")
        with open(game, "w") as f:
            f.write('delay 10ms\nexpect-fault "HardFault"\nreset\ndelay 10ms\nexpect-fault "HardFault"\n'
                    'delay 1ms\n')
        result = subprocess.run([frontends.BOARD, "--script", game, "--record", record] +
                                output_options(self, "recorded") + [faults_image()],
                                capture_output=True, timeout=frontends.DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = self.assert_replays_exactly(record, faults_image())
        self.assertEqual(text.count('\nexpect-fault "HardFault"\n'), 2, text)
        # Recorded again while it replays, the session gives its own script back.
        result = subprocess.run([frontends.BOARD, "--script", record, "--record", again, faults_image()],
                                capture_output=True, timeout=frontends.DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(again), read(record))
        # Without the check, the fault ends the script as always.
        with open(game, "w") as f:
            f.write("delay 10ms\ndelay 1ms\n")
        result = subprocess.run([frontends.BOARD, "--script", game, faults_image()],
                                capture_output=True, timeout=frontends.DEADLINE)
        self.assertEqual(result.returncode, 3, result.stderr)


def counter_image():
    """The board test image that counts SW1's presses on the LCD (SW3 clears)."""
    return os.path.join(os.path.dirname(frontends.ELF), "tests", "images", "counter.elf")


class ButtonSessionTest(Replay):
    """The push buttons are inputs like keys: recorded at the cycle they
    changed, replayed there."""

    def test_a_scripted_session_with_button_presses_replays_and_records_the_same_script(self):
        game, record, again = self.path("buttons.qs"), self.path("session.qs"), self.path("again.qs")
        with open(game, "w") as f:
            f.write("delay 10ms\n" + "press SW1\ndelay 3ms\nrelease SW1\ndelay 2ms\n" * 2 +
                    'expect-lcd "   2"\npress SW3\ndelay 1ms\nrelease SW3\ndelay 2ms\nexpect-lcd "   0"\n')
        result = subprocess.run([frontends.BOARD, "--script", game, "--record", record] +
                                output_options(self, "recorded") + [counter_image()],
                                capture_output=True, timeout=frontends.DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = self.assert_replays_exactly(record, counter_image())
        self.assertEqual(text.count("\npress SW1\n"), 2, text)
        self.assertEqual(text.count("\nrelease SW1\n"), 2, text)
        self.assertEqual(text.count("\npress SW3\n"), 1, text)
        self.assertIn('lcd="   2"', read(self.path("replayed.leds")).decode())
        result = subprocess.run([frontends.BOARD, "--script", record, "--record", again, counter_image()],
                                capture_output=True, timeout=frontends.DEADLINE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(again), read(record))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: record_replay_test.py QUILLOP_BOARD QUILLOP_ELF [TestCase.test_name ...]")
    frontends.BOARD, frontends.ELF = (os.path.abspath(a) for a in sys.argv[1:3])
    del sys.argv[1:3]
    if not os.path.isfile(frontends.ELF):
        sys.exit("%s is not built: build the firmware preset first" % frontends.ELF)
    unittest.main()
