#!/usr/bin/env python3
"""Checks of an example's run that a script alone cannot make.

  check_run.py duty BOARD IMAGE SCRIPT LED:FROM:TO:PERCENT...
      runs the script with --leds and checks the share of FROM..TO (virtual
      seconds since power-on) each LED was lit by the timeline, within 1 %:
      the PWM duty as the timeline records it.
  check_run.py stats BOARD IMAGE SCRIPT MODE MIN_PERCENT
      runs the script with --stats and checks the share of the run spent in
      the power mode MODE is at least MIN_PERCENT.
  check_run.py tasks BOARD IMAGE SCRIPT MAX_STACK_BYTES STACK_NAME
      runs the script with --stats and checks an RTOS's figures: the main
      stack's high-water at most MAX_STACK_BYTES (only the handlers use
      it), the lowest PSP inside a task stack (a symbol containing
      STACK_NAME), a SysTick for each millisecond of the run (within 1 %)
      and at least as many PendSVs (each tick pends a switch).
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


def brightness(fields, led):
    """The LED's share of lit time on a timeline line: on, off or N%."""
    for field in fields:
        if field.startswith(f"{led}="):
            value = field.split("=", 1)[1]
            if value.endswith("%"):
                return float(value[:-1]) / 100.0
            return 1.0 if value == "on" else 0.0
    return None


def lit_share(timeline, led, start, end):
    """The share of [start, end] the LED was lit, from the --leds timeline:
    a steady level or a PWM's brightness, each until the next line."""
    lit = 0.0
    share, since = 0.0, start
    for line in timeline:
        fields = line.split()
        now = brightness(fields, led)
        if now is None:
            continue  # an LCD line
        when = float(fields[0])
        if when > start:
            lit += share * (min(when, end) - max(since, start))
        if when >= end:
            break
        share, since = now, max(when, start)
    else:
        lit += share * (end - since)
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


def entries(figures, exception):
    found = re.search(rf"^ +{re.escape(exception)} +([0-9]+) ", figures, re.MULTILINE)
    if not found:
        sys.exit(f"{exception} was never taken:\n{figures}")
    return int(found.group(1))


def check_tasks(board, image, script, max_stack_bytes, stack_name):
    result = run(board, image, script, ["--stats"])
    figures = result.stdout + result.stderr
    failures = []
    stack = re.search(r"stack high-water +([0-9]+) of [0-9]+ bytes", figures)
    if not stack or int(stack.group(1)) > int(max_stack_bytes) or "OVERFLOW" in figures:
        failures.append(f"the main stack's high-water is not within {max_stack_bytes} bytes")
    process = re.search(r"lowest PSP 0x[0-9a-f]+ \(([^)]*)\)", figures)
    if not process or stack_name not in process.group(1):
        failures.append(f"the lowest PSP is not in a task stack ({stack_name})")
    seconds = float(re.search(r"virtual time +([0-9.]+) s", figures).group(1))
    ticks, switches = entries(figures, "SysTick"), entries(figures, "PendSV")
    if not 0.99 * seconds * 1000 <= ticks <= seconds * 1000:
        failures.append(f"{ticks} SysTicks in {seconds} s, expected one a millisecond")
    if switches < ticks:
        failures.append(f"{switches} PendSVs for {ticks} SysTicks")
    if failures:
        sys.exit("\n".join(failures) + "\n" + figures)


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
    elif kind == "tasks":
        check_tasks(board, image, script, *rest)
    elif kind == "flash":
        check_flash(board, image, [script, *rest])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
