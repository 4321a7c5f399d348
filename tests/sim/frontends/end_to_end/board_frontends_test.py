"""The board's front ends on the real firmware image: a round played
through --pty by another process, the VCD of that round decoded back to the
transcript, the register trace, a gdb-multiarch session against --gdb, the
stub's interrupt, interactive play under tmux, and what the board says
without a terminal.

Usage: python3 board_frontends_test.py QUILLOP_BOARD QUILLOP_ELF [TestCase.test_name ...]

Waits have generous deadlines so that a broken board fails instead of
hanging; nothing is judged by how long it took.
"""

import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

BOARD = None
ELF = None
DEADLINE = float(os.environ.get('QUILLOP_TEST_DEADLINE', '120'))  # seconds; only ever reached when something is broken
BIT_NS = 104000.0  # 48 MHz / (16 x 312): one bit of UART0's frames


class Deadline(AssertionError):
    pass


def wait_for(predicate, what, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Deadline("gave up waiting for " + what)


class BoardProcess:
    """quillop-board with stderr read line by line (its notes)."""

    def __init__(self, *args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL):
        self.proc = subprocess.Popen([BOARD] + list(args), stdin=stdin, stdout=stdout, stderr=subprocess.PIPE)
        self.notes = b""

    def read_notes(self):
        while select.select([self.proc.stderr], [], [], 0)[0]:
            chunk = os.read(self.proc.stderr.fileno(), 4096)
            if not chunk:
                break
            self.notes += chunk
        return self.notes.decode(errors="replace")

    def note_matching(self, pattern):
        return wait_for(lambda: re.search(pattern, self.read_notes()), "a note matching " + pattern)

    def stop(self, sig=signal.SIGTERM):
        if self.proc.stderr.closed:
            return self.proc.returncode
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            status = self.proc.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise
        self.read_notes()
        for pipe in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            if pipe:
                pipe.close()
        return status


class Reader:
    """Everything a file descriptor has given so far."""

    def __init__(self, fd):
        self.fd = fd
        self.data = b""

    def pump(self):
        while select.select([self.fd], [], [], 0)[0]:
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.data += chunk
        return self.data

    def wait_for(self, text, after=0):
        return wait_for(lambda: text in self.pump()[after:] and self.data.index(text, after) + len(text),
                        repr(text))


def play_one_round(reader, write, guess=b"7"):
    """Starts a round and answers it; returns the offset after the verdict line."""
    start = reader.wait_for(b"Press any key to start the round")
    write(b"x")
    asked = reader.wait_for(b"enter your guess", start)
    write(guess)
    return reader.wait_for(b"\r\n", reader.wait_for(b"Your input '" + guess + b"' took:", asked))


def parse_vcd(text):
    names, changes, now = {}, {}, 0
    words = iter(text.split())
    for word in words:
        if word == "$var":
            _type, _width, ident, name, _end = [next(words) for _ in range(5)]
            names[ident] = name
            changes[name] = []
        elif word.startswith("$"):
            if word not in ("$dumpvars", "$end", "$enddefinitions", "$upscope", "$scope",
                            "$timescale", "$version", "$comment"):
                raise AssertionError("unexpected keyword " + word)
            if word in ("$timescale", "$version", "$comment", "$scope"):
                for inner in words:
                    if inner == "$end":
                        break
        elif word.startswith("#"):
            stamp = int(word[1:])
            assert stamp >= now, "time runs backwards at " + word
            now = stamp
        else:
            changes[names[word[1:]]].append((now, word[0]))
    return changes


def decode_uart(line):
    def level(t):
        value = "1"
        for stamp, v in line:
            if stamp > t:
                break
            value = v
        return value

    out, previous, ready = bytearray(), "1", 0.0
    for stamp, value in line:
        falling = previous == "1" and value == "0"
        previous = value
        if not falling or stamp < ready:
            continue
        byte = sum(1 << bit for bit in range(8) if level(stamp + (bit + 1.5) * BIT_NS) == "1")
        assert level(stamp + 9.5 * BIT_NS) == "1", "framing error at %d ns" % stamp
        out.append(byte)
        ready = stamp + 9.5 * BIT_NS
    return bytes(out)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quillop-frontends-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)


class PtyTest(Scratch):
    def test_another_process_plays_a_round_through_the_printed_path(self):
        link = self.path("uart0")
        vcd = self.path("round.vcd")
        trace = self.path("registers.txt")
        board = BoardProcess("--pty", "--pty-link", link, "--vcd", vcd, "--trace", trace, ELF)
        self.addCleanup(board.stop, signal.SIGKILL)
        path = board.note_matching(r"UART0 is on (/dev/pts/\d+)").group(1)
        self.assertEqual(os.readlink(link), path)

        fd = os.open(link, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)
        reader = Reader(fd)
        end = play_one_round(reader, lambda b: os.write(fd, b))
        transcript = reader.pump()[:end]
        self.assertIn(b"Welcome to Quillop!", transcript)
        self.assertNotIn(b"x7", transcript)  # nothing is echoed back

        self.assertEqual(board.stop(), 128 + signal.SIGTERM)
        self.assertFalse(os.path.lexists(link), "the link outlived the board")

        # The VCD: eighteen signals, the TX line decodes to what the client got,
        # the RX line to the two keys, and the LEDs lit for the round.
        with open(vcd) as f:
            changes = parse_vcd(f.read())
        self.assertEqual(sorted(changes), sorted([
            "PTE29_red", "PTD5_green", "PTE3_display_bit3", "PTE6_display_bit2",
            "PTE17_display_bit1", "PTE19_display_bit0", "PTA1_UART0_RX", "PTA2_UART0_TX",
            "PTC3_SW1", "PTC12_SW3", "PTE24_I2C0_SCL", "PTE25_I2C0_SDA",
            "UART1_RX", "UART1_TX", "UART2_RX", "UART2_TX",
            "PTC5_accel_INT1", "PTD1_accel_INT2_mag_INT1"]))
        sent = decode_uart(changes["PTA2_UART0_TX"])
        self.assertEqual(sent[:len(transcript)], transcript)
        self.assertEqual(decode_uart(changes["PTA1_UART0_RX"]), b"x7")
        self.assertIn("0", [v for _, v in changes["PTE29_red"]], "red never lit (low)")

        # The register trace: a header, then one access per line.
        with open(trace) as f:
            header = f.readline().split()
            rows = [line.split() for line in f]
        self.assertEqual(header, ["#", "time_s", "cycle", "pc", "op", "bits", "register", "value"])
        self.assertEqual({len(row) for row in rows}, {7})
        self.assertEqual(rows[0][5:], ["SIM_COPC", "0x00000000"])  # the watchdog goes off first
        names = {row[5] for row in rows}
        for register in ("SIM_COPC", "UART0_C2", "UART0_D", "PIT_TFLG0", "GPIOE_PCOR"):
            self.assertIn(register, names)


class UartPortsTest(Scratch):
    """UART1 and UART2 on terminals of their own (tests/images/uarts.elf
    says which UART it is on each and echoes each byte on its port)."""

    def test_uart1_on_a_pty_and_uart2_on_stdio_beside_uart0_replay_as_recorded(self):
        image = os.path.join(os.path.dirname(ELF), "tests", "images", "uarts.elf")
        record, transcript, vcd = self.path("session.qs"), self.path("out.txt"), self.path("ports.vcd")
        board = BoardProcess("--pty", "--pty-no-wait", "--uart1", "pty", "--uart2", "stdio", "--record", record,
                             "--transcript", transcript, "--vcd", vcd, image,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(board.stop, signal.SIGKILL)
        uart0 = board.note_matching(r"UART0 is on (/dev/pts/\d+)").group(1)
        uart1 = board.note_matching(r"UART1 is on (/dev/pts/\d+)").group(1)
        self.assertNotEqual(uart0, uart1)

        fd1 = os.open(uart1, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd1)
        reader1 = Reader(fd1)
        after = reader1.wait_for(b"UART1 here\r\n")
        os.write(fd1, b"one")
        reader1.wait_for(b"one", after)
        fd0 = os.open(uart0, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd0)
        reader0 = Reader(fd0)
        after = reader0.wait_for(b"UART0 here\r\n")
        os.write(fd0, b"zero")
        reader0.wait_for(b"zero", after)
        reader2 = Reader(board.proc.stdout.fileno())
        after = reader2.wait_for(b"UART2 here\r\n")
        board.proc.stdin.write(b"two")
        board.proc.stdin.flush()
        reader2.wait_for(b"two", after)
        self.assertEqual(board.stop(), 128 + signal.SIGTERM)

        # Each port's bytes in its own place, nothing of one on another.
        self.assertEqual(reader0.pump(), b"UART0 here\r\nzero")
        self.assertEqual(reader1.pump(), b"UART1 here\r\none")
        self.assertEqual(reader2.data, b"UART2 here\r\ntwo")  # standard output closed with the board
        with open(record) as f:
            session = f.read()
        for line in ('\nsend "zero"\n', '\nuart1 send "one"\n', '\nuart2 send "two"\n'):
            self.assertIn(line, session)
        expected = {"out.txt": b"UART0 here\r\nzero", "out.uart1.txt": b"UART1 here\r\none",
                    "out.uart2.txt": b"UART2 here\r\ntwo"}
        for name, data in expected.items():
            with open(self.path(name), "rb") as f:
                self.assertEqual(f.read(), data, name)

        # The VCD: each UART's lines bit by bit, each with its own dialogue.
        with open(vcd) as f:
            changes = parse_vcd(f.read())
        lines = {"PTA2_UART0_TX": b"UART0 here\r\nzero", "PTA1_UART0_RX": b"zero",
                 "UART1_TX": b"UART1 here\r\none", "UART1_RX": b"one",
                 "UART2_TX": b"UART2 here\r\ntwo", "UART2_RX": b"two"}
        for name, data in lines.items():
            self.assertEqual(decode_uart(changes[name]), data, name)

        # The replay gives every port's bytes again, exactly.
        replay = subprocess.run([BOARD, "--script", record, "--transcript", self.path("again.txt"), image],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=DEADLINE)
        self.assertEqual(replay.returncode, 0, replay.stderr)
        for name, data in expected.items():
            with open(self.path(name.replace("out", "again")), "rb") as f:
                self.assertEqual(f.read(), data, name)


class GdbTest(Scratch):
    def start_board(self):
        board = BoardProcess("--gdb", "0", ELF, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(board.stop, signal.SIGKILL)
        port = int(board.note_matching(r"GDB server on 127\.0\.0\.1:(\d+)").group(1))
        return board, port

    def test_gdb_multiarch_stops_at_pause_stopwatch_reads_count_and_continues(self):
        if not shutil.which("gdb-multiarch"):
            self.skipTest("gdb-multiarch is not installed")
        board, port = self.start_board()
        count = "*(unsigned int *)&Count"  # works with or without debug information
        gdb = subprocess.Popen(
            ["gdb-multiarch", "-batch", "-nx", ELF,
             "-ex", "target remote :%d" % port,
             "-ex", "info registers pc msp primask",
             "-ex", "break PauseStopWatch",
             "-ex", "continue",
             "-ex", "print/d " + count,
             "-ex", "continue",
             "-ex", "print/d " + count,
             "-ex", "kill"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.addCleanup(gdb.kill)
        # Play a round while GDB holds the board. The stopwatch is paused twice:
        # after the key that starts the round, and after the guess.
        reader = Reader(board.proc.stdout.fileno())
        try:
            for prompt, key in ((b"Press any key to start the round", b"x"), (b"enter your guess", b"3")):
                reader.wait_for(prompt)
                board.proc.stdin.write(key)
                board.proc.stdin.flush()
        except Deadline:
            gdb.kill()
            raise AssertionError("no round; GDB said:\n" + gdb.communicate()[0].decode(errors="replace") +
                                 "\nthe board said:\n" + reader.data.decode(errors="replace"))
        output = gdb.communicate(timeout=DEADLINE)[0].decode(errors="replace")
        self.assertEqual(gdb.returncode, 0, output)
        self.assertRegex(output, r"pc\s+0x[0-9a-f]+\s+0x[0-9a-f]+ <Reset_Handler")  # halted at reset
        self.assertRegex(output, r"msp\s+0x1fffe538")
        self.assertEqual(len(re.findall(r"Breakpoint 1, (?:0x[0-9a-f]+ in )?PauseStopWatch \(", output)), 2, output)
        counts = [int(c) for c in re.findall(r"^\$\d+ = (\d+)$", output, re.M)]
        self.assertEqual(len(counts), 2, output)
        for ticks in counts:
            self.assertLess(ticks, 100000, "Count is not a tick count")
        self.assertEqual(board.proc.wait(timeout=DEADLINE), 0)  # kill ends the board

    def test_interrupt_byte_halts_a_running_board(self):
        board, port = self.start_board()
        with socket.create_connection(("127.0.0.1", port)) as s:
            s.settimeout(DEADLINE)

            def exchange(payload):
                s.sendall(b"$%s#%02x" % (payload, sum(payload) % 256))
                reply = b""
                while not re.search(rb"\$([^#]*)#..$", reply):
                    reply += s.recv(4096)
                return re.search(rb"\$([^#]*)#..$", reply).group(1)

            self.assertTrue(exchange(b"?").startswith(b"T05"))
            s.sendall(b"$c#63")
            self.assertEqual(s.recv(1), b"+")
            Reader(board.proc.stdout.fileno()).wait_for(b"Welcome")  # running: the banner comes
            s.sendall(b"\x03")
            reply = b""
            while b"#" not in reply:
                reply += s.recv(4096)
            self.assertTrue(reply.startswith(b"$T02"), reply)
            self.assertEqual(exchange(b"Z1,%x,2" % 0x100), b"OK")
            self.assertEqual(exchange(b"D"), b"OK")
        board.note_matching("the debugger left")
        self.assertEqual(board.stop(), 128 + signal.SIGTERM)

    def test_second_debugger_is_turned_away_and_no_other_interface_listens(self):
        board, port = self.start_board()
        with socket.create_connection(("127.0.0.1", port)) as first:
            first.sendall(b"$?#3f")
            first.settimeout(DEADLINE)
            reply = b""
            while not re.search(rb"#..$", reply):
                reply += first.recv(64)
            self.assertTrue(reply.startswith(b"+$T05"), reply)
            with socket.create_connection(("127.0.0.1", port)) as second:
                second.settimeout(DEADLINE)
                self.assertEqual(second.recv(64), b"")  # closed at once
        for address in own_addresses():
            with self.assertRaises(OSError, msg="the stub answers on " + address):
                socket.create_connection((address, port), timeout=5).close()


def own_addresses():
    """This machine's IPv4 addresses other than loopback (none on an offline machine)."""
    addresses = set()
    try:
        addresses |= {a[4][0] for a in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET)}
    except OSError:
        pass
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.connect(("192.0.2.1", 9))  # picks the outgoing interface; sends nothing
            addresses.add(probe.getsockname()[0])
    except OSError:
        pass
    return {a for a in addresses if not a.startswith("127.") and a != "0.0.0.0"}


class NoTerminalTest(Scratch):
    def test_says_how_to_play_and_exits_2_instead_of_hanging(self):
        result = subprocess.run([BOARD, ELF], stdin=subprocess.DEVNULL, capture_output=True, timeout=DEADLINE)
        self.assertEqual(result.returncode, 2)
        text = result.stderr.decode()
        self.assertIn("not a terminal", text)
        self.assertIn("--pty", text)
        self.assertIn("--script", text)


class InteractiveTest(Scratch):
    """The play command in a real terminal: tmux runs it 80x24."""

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), capture_output=True, text=True,
                              timeout=DEADLINE)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "play").stdout

    def test_banner_keys_panel_and_a_clean_quit(self):
        if not shutil.which("tmux"):
            self.skipTest("tmux is not installed")
        self.socket = "quillop-%d" % os.getpid()
        self.addCleanup(self.tmux, "kill-server")
        marker = self.path("done")
        command = "%s --stats %s; s=$?; stty -a > %s.stty; echo $s > %s; sleep 600" % (BOARD, ELF, marker, marker)
        self.tmux("new-session", "-d", "-s", "play", "-x", "80", "-y", "24",
                  "env TERM=xterm-256color LANG=C.UTF-8 sh -c '%s'" % command)
        wait_for(lambda: "Press any key to start the round" in self.screen(), "the banner")
        screen = self.screen().splitlines()
        self.assertIn("Ctrl-] q quits", "\n".join(screen))
        self.assertIn("[R:off G:off 0000]", screen[-1])  # the panel holds the bottom line
        self.tmux("send-keys", "-t", "play", "x")
        wait_for(lambda: "Round Started" in self.screen(), "the round to start")
        self.assertIn("[R:on G:on", self.screen().splitlines()[-1])  # both lit for the round
        self.tmux("send-keys", "-t", "play", "C-]", "q")
        wait_for(lambda: os.path.exists(marker) and open(marker).read().strip(), "the board to quit")
        with open(marker) as f:
            self.assertEqual(f.read().strip(), "0")
        with open(marker + ".stty") as f:
            settings = f.read()
        self.assertRegex(settings, r"(?<!-)icanon")  # cooked again: the terminal was restored
        self.assertRegex(settings, r"(?<!-)echo\b")
        self.assertIn("quillop-board statistics", self.screen())

    def test_buttons_by_key_and_the_lcd_on_the_panel(self):
        """The button counter image: Ctrl-] 1 presses SW1, the LCD counts on the panel."""
        if not shutil.which("tmux"):
            self.skipTest("tmux is not installed")
        counter = os.path.join(os.path.dirname(ELF), "tests", "images", "counter.elf")
        if not os.path.isfile(counter):
            self.skipTest("%s is not built" % counter)
        self.socket = "quillop-lcd-%d" % os.getpid()
        self.addCleanup(self.tmux, "kill-server")
        self.tmux("new-session", "-d", "-s", "play", "-x", "80", "-y", "24",
                  "env TERM=xterm-256color LANG=C.UTF-8 sh -c '%s %s; sleep 600'" % (BOARD, counter))
        wait_for(lambda: "LCD[   0]" in self.screen().splitlines()[-1], "the LCD on the panel")
        self.tmux("send-keys", "-t", "play", "C-]", "1")
        wait_for(lambda: "LCD[   1] SW1" in self.screen().splitlines()[-1], "SW1 held, one press counted")
        self.assertIn("quillop-board: SW1 pressed", self.screen())
        self.tmux("send-keys", "-t", "play", "C-]", "1")
        wait_for(lambda: self.screen().splitlines()[-1].rstrip().endswith("LCD[   1]"), "SW1 released")
        self.tmux("send-keys", "-t", "play", "C-]", "3")
        wait_for(lambda: "LCD[   0] SW3" in self.screen().splitlines()[-1], "SW3 clears the count")
        self.tmux("send-keys", "-t", "play", "C-]", "q")
        wait_for(lambda: "LCD[" not in self.screen().splitlines()[-1], "the board to quit")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: board_frontends_test.py QUILLOP_BOARD QUILLOP_ELF [TestCase.test_name ...]")
    BOARD, ELF = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    del sys.argv[1:3]
    if not os.path.isfile(ELF):
        sys.exit("%s is not built: build the firmware preset first" % ELF)
    unittest.main()
