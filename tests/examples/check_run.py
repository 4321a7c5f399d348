#!/usr/bin/env python3
"""Checks of an example's run that a script alone cannot make.

  check_run.py duty BOARD IMAGE SCRIPT LED:FROM:TO:PERCENT...
      runs the script with --leds and checks the share of FROM..TO (virtual
      seconds since power-on) each LED was lit, within 1 %: the PWM duty.
  check_run.py stats BOARD IMAGE SCRIPT MODE MIN_PERCENT
      runs the script with --stats and checks the share of the run spent in
      the power mode MODE is at least MIN_PERCENT.
  check_run.py flash BOARD IMAGE SCRIPT...
      runs each script in turn on one --flash-image file, starting without
      one: what a run programs is there for the next.

Every run must pass its script (exit status 0)."""

import os
import re
import subprocess
import sys
import tempfile

BAUD = ["--host-baud", "115200"]


def run(board, image, script, options):
    result = subprocess.run([board, *BAUD, *options, "--script", script, image],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"{os.path.basename(script)}: exit status {result.returncode}\n"
                 f"{result.stdout}{result.stderr}")
    return result


def lit_share(timeline, led, start, end):
    """The share of [start, end] the LED was on, from the --leds timeline."""
    lit = 0.0
    state, since = False, start
    for line in timeline:
        fields = line.split()
        when = float(fields[0])
        now_on = f"{led}=on" in fields
        if when > start:
            lit += (min(when, end) - max(since, start)) if state else 0.0
        if when >= end:
            break
        state, since = now_on, max(when, start)
    else:
        if state:
            lit += end - since
    return 100.0 * lit / (end - start)


def check_duty(board, image, script, windows):
    with tempfile.TemporaryDirectory() as work:
        leds = os.path.join(work, "leds.txt")
        run(board, image, script, ["--leds", leds])
        with open(leds, encoding="ascii") as file:
            timeline = file.read().splitlines()
    failures = []
    for window in windows:
        led, start, end, percent = window.split(":")
        share = lit_share(timeline, led, float(start), float(end))
        if abs(share - float(percent)) > 1.0:
            failures.append(f"{led} from {start} s to {end} s: lit {share:.2f} %, expected {percent} %")
    if failures:
        sys.exit("\n".join(failures))


def check_stats(board, image, script, mode, min_percent):
    result = run(board, image, script, ["--stats"])
    figures = result.stdout + result.stderr
    found = re.search(rf"time in {re.escape(mode)}\s+[0-9.]+ s \(([0-9.]+) %\)", figures)
    if not found:
        sys.exit(f"no time in {mode} in the statistics:\n{figures}")
    if float(found.group(1)) < float(min_percent):
        sys.exit(f"{found.group(1)} % of the run in {mode}, expected at least {min_percent} %")


def check_flash(board, image, scripts):
    with tempfile.TemporaryDirectory() as work:
        flash = os.path.join(work, "flash.bin")
        for script in scripts:
            run(board, image, script, ["--flash-image", flash])


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    kind, board, image, script = argv[1:5]
    rest = argv[5:]
    if kind == "duty":
        check_duty(board, image, script, rest)
    elif kind == "stats":
        check_stats(board, image, script, *rest)
    elif kind == "flash":
        check_flash(board, image, [script, *rest])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
