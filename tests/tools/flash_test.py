"""tools/flash: the refusal of images that would lock the chip, and the
command lines it builds for OpenOCD and pyOCD.

Doctored copies of the real quillop.elf (and quillop.bin) are made in a
scratch directory; stand-in openocd and pyocd programs on PATH record how
they were started, so the test can see that a refused image starts nothing.

Usage: python3 flash_test.py FIRMWARE_DIR
"""

import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FLASH = os.path.join(HERE, "..", "..", "tools", "flash")
FIRMWARE_DIR = None


def file_offset_of(elf, address):
    """Where the byte loaded at `address` lies in the ELF file."""
    phoff, = struct.unpack_from("<I", elf, 28)
    phentsize, phnum = struct.unpack_from("<HH", elf, 42)
    for i in range(phnum):
        p_type, p_offset, _v, p_paddr, p_filesz = struct.unpack_from("<IIIII", elf, phoff + i * phentsize)
        if p_type == 1 and p_paddr <= address < p_paddr + p_filesz:
            return p_offset + address - p_paddr
    raise AssertionError("no PT_LOAD segment holds 0x%x" % address)


STAND_IN = """#!/bin/sh
printf '%s\\n' "${0##*/}" "$@" > "$QUILLOP_FLASH_LOG"
"""


class FlashTest(unittest.TestCase):
    def setUp(self):
        self.elf_path = os.path.join(FIRMWARE_DIR, "quillop.elf")
        if not os.path.isfile(self.elf_path):
            self.fail("%s is not built: build the firmware preset first "
                      "(cmake --preset firmware && cmake --build --preset firmware)" % self.elf_path)
        self.scratch = tempfile.mkdtemp(prefix="quillop-flash-test-")
        self.addCleanup(shutil.rmtree, self.scratch)
        with open(self.elf_path, "rb") as f:
            self.elf = f.read()
        self.bin_dir = os.path.join(self.scratch, "bin")
        os.mkdir(self.bin_dir)
        self.log = os.path.join(self.scratch, "tool.log")

    def install(self, *programs):
        for name in programs:
            path = os.path.join(self.bin_dir, name)
            with open(path, "w") as f:
                f.write(STAND_IN)
            os.chmod(path, 0o755)

    def doctored(self, name, fsec):
        data = bytearray(self.elf)
        data[file_offset_of(self.elf, 0x40C)] = fsec
        path = os.path.join(self.scratch, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_flash(self, *args):
        # Only the stand-ins may be found: any real openocd or pyocd stays hidden.
        env = dict(os.environ, PATH=self.bin_dir, QUILLOP_FLASH_LOG=self.log)
        return subprocess.run([sys.executable, FLASH] + list(args), env=env, capture_output=True, text=True)

    def started(self):
        if not os.path.exists(self.log):
            return None
        with open(self.log) as f:
            return f.read().splitlines()

    def test_real_image_passes_the_check(self):
        self.assertEqual(self.elf[file_offset_of(self.elf, 0x40C)], 0xFE)
        result = self.run_flash("--dry-run", self.elf_path)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_images_that_would_lock_the_chip_are_refused_naming_the_byte(self):
        # FSEC fields: SEC bits 1:0 (2 = unsecured), FSLACC 3:2, MEEN 5:4 (2 = mass erase
        # disabled), KEYEN 7:6 (2 = backdoor key enabled).
        cases = [
            (0xFF, "0xFF", ["SEC = 3", "secure the chip"]),
            (0xEE, "0xEE", ["MEEN = 2", "mass erase"]),
            (0xEC, "0xEC", ["SEC = 0", "MEEN = 2"]),
            (0xBE, "0xBE", ["KEYEN = 2"]),
            (0xFA, "0xFA", ["FSLACC = 2"]),
        ]
        self.install("openocd", "pyocd")
        for fsec, shown, reasons in cases:
            with self.subTest(fsec=shown):
                image = self.doctored("fsec-%02x.elf" % fsec, fsec)
                for args in ([image], ["--dry-run", image], ["--tool", "pyocd", image]):
                    result = self.run_flash(*args)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn("FSEC at 0x40C is %s, must be 0xFE" % shown, result.stderr)
                    for reason in reasons:
                        self.assertIn(reason, result.stderr)
                    self.assertEqual(result.stdout, "")
                    self.assertIsNone(self.started(), "a tool was started for a refused image")

    def test_raw_binary_is_checked_too(self):
        with open(os.path.join(FIRMWARE_DIR, "quillop.bin"), "rb") as f:
            good = f.read()
        self.assertEqual(self.run_flash("--dry-run", os.path.join(FIRMWARE_DIR, "quillop.bin")).returncode, 0)
        bad = os.path.join(self.scratch, "secured.bin")
        with open(bad, "wb") as f:
            f.write(good[:0x40C] + b"\xff" + good[0x40D:])
        result = self.run_flash("--dry-run", bad)
        self.assertEqual(result.returncode, 1)
        self.assertIn("FSEC at 0x40C is 0xFF", result.stderr)
        # An image too short to reach the field would leave it erased: 0xFF, secured.
        short = os.path.join(self.scratch, "short.bin")
        with open(short, "wb") as f:
            f.write(good[:0x400])
        result = self.run_flash("--dry-run", short)
        self.assertEqual(result.returncode, 1)
        self.assertIn("unprogrammed at 0x400", result.stderr)

    def test_command_lines_for_each_tool(self):
        image = os.path.abspath(self.elf_path)
        binary = os.path.abspath(os.path.join(FIRMWARE_DIR, "quillop.bin"))
        cases = [
            (["openocd", "pyocd"], [], image,
             ["openocd", "-f", "board/frdm-kl46z.cfg", "-c", "program {%s} verify reset exit" % image]),
            (["openocd", "pyocd"], ["--tool", "pyocd"], image, ["pyocd", "flash", "-t", "kl46z", image]),
            (["pyocd"], [], image, ["pyocd", "flash", "-t", "kl46z", image]),
            (["pyocd-flashtool"], [], image, ["pyocd-flashtool", "-t", "kl46z", image]),
            (["openocd"], [], binary,
             ["openocd", "-f", "board/frdm-kl46z.cfg", "-c", "program {%s} 0x00000000 verify reset exit" % binary]),
            (["pyocd"], [], binary, ["pyocd", "flash", "-t", "kl46z", "--base-address", "0x0", binary]),
        ]
        for installed, options, target, expected in cases:
            with self.subTest(installed=installed, options=options, image=os.path.basename(target)):
                shutil.rmtree(self.bin_dir)
                os.mkdir(self.bin_dir)
                self.install(*installed)
                if os.path.exists(self.log):
                    os.remove(self.log)
                dry = self.run_flash("--dry-run", *options, target)
                self.assertEqual(dry.returncode, 0, dry.stderr)
                self.assertEqual(dry.stdout.strip(), shlex.join(expected))
                self.assertIsNone(self.started())  # a dry run starts nothing
                real = self.run_flash(*options, target)
                self.assertEqual(real.returncode, 0, real.stderr)
                self.assertEqual(self.started(), expected)

    def test_missing_tools_and_images_are_clear_errors(self):
        result = self.run_flash(self.elf_path)
        self.assertEqual(result.returncode, 2)
        self.assertIn("neither OpenOCD nor pyOCD is installed", result.stderr)
        result = self.run_flash("--tool", "openocd", self.elf_path)
        self.assertEqual(result.returncode, 2)
        self.assertIn("OpenOCD is not installed", result.stderr)
        # A dry run still shows what would run.
        result = self.run_flash("--dry-run", self.elf_path)
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("openocd -f board/frdm-kl46z.cfg"))
        result = self.run_flash("--dry-run", os.path.join(self.scratch, "nothing.elf"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("no image at", result.stderr)
        not_arm = os.path.join(self.scratch, "host.elf")
        with open(not_arm, "wb") as f:
            f.write(self.elf[:18] + struct.pack("<H", 62) + self.elf[20:])
        result = self.run_flash("--dry-run", not_arm)
        self.assertEqual(result.returncode, 1)
        self.assertIn("not Arm", result.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: flash_test.py FIRMWARE_DIR")
    FIRMWARE_DIR = sys.argv.pop(1)
    unittest.main()
