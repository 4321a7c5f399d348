"""The board's VCD read by sigrok's protocol decoders, those PulseView
shows, and the LEDs' brightness through the command line: the i2c test
image's transfers on I2C0's SCL and SDA by sigrok-cli's I2C decoder, the pwm
image's PWMs by its PWM decoder, and that image's brightness in a script
(expect-leds red=50%) and in the --leds timeline.

Usage: python3 vcd_decoders_test.py QUILLOP_BOARD IMAGES_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

BOARD = None
IMAGES = None


def run_script(tmp, image, script_text, *options):
    """Runs the script on tests/images/IMAGE.elf; the finished process."""
    script = os.path.join(tmp, image + ".qs")
    with open(script, "w") as f:
        f.write(script_text)
    return subprocess.run([BOARD, "--script", script, *options, os.path.join(IMAGES, image + ".elf")],
                          capture_output=True, text=True, timeout=60)


def decode(vcd, decoder, annotations=None):
    """sigrok-cli's annotations of the decoder's first instance, without its name."""
    command = ["sigrok-cli", "-I", "vcd", "-i", vcd, "-P", decoder]
    if annotations:
        command += ["-A", annotations]
    out = subprocess.run(command, check=True, capture_output=True, text=True, timeout=60).stdout
    return [line.split(": ", 1)[1] for line in out.splitlines() if ": " in line]


class I2cDecoderTest(unittest.TestCase):
    def test_pulseviews_i2c_decoder_reads_the_sensors_transfers(self):
        with tempfile.TemporaryDirectory() as tmp:
            vcd = os.path.join(tmp, "i2c.vcd")
            done = run_script(tmp, "i2c", "delay 5ms\n", "--vcd", vcd)
            self.assertEqual(done.returncode, 0, done.stderr)
            lines = decode(vcd, "i2c:scl=PTE24_I2C0_SCL:sda=PTE25_I2C0_SDA",
                           "i2c=start:repeat-start:stop:ack:nack:address-read:address-write:"
                           "data-read:data-write")
        # WHO_AM_I of the MMA8451Q (0x1D, register 0x0D) and of the MAG3110
        # (0x0E, register 0x07), each read after a repeated START and NAKed
        # by the master; then 0x3A, where nobody answers.
        want = []
        for address, register, who_am_i in (("1D", "0D", "1A"), ("0E", "07", "C4")):
            want += ["Start", "Address write: " + address, "ACK", "Data write: " + register, "ACK",
                     "Start repeat", "Address read: " + address, "ACK", "Data read: " + who_am_i, "NACK",
                     "Stop"]
        want += ["Start", "Address write: 3A", "NACK", "Stop"]
        self.assertEqual([line for line in lines if line not in ("Write", "Read")], want)


# The pwm image: MOD = 47999 at 48 MHz, C2V = 24000 and C5V = 36000 with
# high-true pulses: PTE29 high half of each 1 ms period (the red LED lit
# 50 %), PTD5 high three quarters (the green LED lit 25 %).
class PwmTest(unittest.TestCase):
    def test_pulseviews_pwm_decoder_reads_the_leds_duty(self):
        with tempfile.TemporaryDirectory() as tmp:
            vcd = os.path.join(tmp, "pwm.vcd")
            done = run_script(tmp, "pwm", "delay 10ms\n", "--vcd", vcd)
            self.assertEqual(done.returncode, 0, done.stderr)
            for pin, duty in (("PTE29_red", "50.000000%"), ("PTD5_green", "75.000000%")):
                lines = decode(vcd, "pwm:data=" + pin)
                self.assertGreaterEqual(len(lines), 10, pin)
                self.assertEqual(set(lines), {duty, "1000.0 \u03bcs"}, pin)

    def test_a_script_checks_the_brightness_and_the_timeline_records_it(self):
        with tempfile.TemporaryDirectory() as tmp:
            leds = os.path.join(tmp, "pwm.leds")
            script = "delay 10ms\nexpect-leds red=50% green=25% display=0000\nexpect-leds red=25%\n"
            done = run_script(tmp, "pwm", script, "--leds", leds)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn("pwm.qs:3: red: expected 25 %, is 50 %\n", done.stderr)
            with open(leds) as f:
                timeline = f.read().splitlines()
        # The set-up's steps, then one line for the PWMs, not one per edge.
        self.assertLessEqual(len(timeline), 4, timeline)
        self.assertTrue(timeline[-1].endswith(" red=50% green=25% display=0000"), timeline)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: vcd_decoders_test.py QUILLOP_BOARD IMAGES_DIR")
    BOARD, IMAGES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    del sys.argv[1:3]
    for image in ("i2c", "pwm"):
        if not os.path.isfile(os.path.join(IMAGES, image + ".elf")):
            sys.exit("%s.elf is not built: build the firmware preset first" % image)
    unittest.main()
