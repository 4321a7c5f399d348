#!/usr/bin/env python3
"""Plays example_round.qs with quillop-board --script and checks that the
second round prints, byte for byte, the example round of the README."""

import os
import subprocess
import sys
import tempfile

EXPECTED = (
    b"Press any key to start the round  - Round Started, enter your guess within 5 seconds\r\n"
    b"Your input '5' took: 2 seconds \r\n"
    b"You got it wrong!\r\n"
    b"     You still have time! Guess again quick! \r\n"
    b"     Your input 'a' took: 00000004 seconds \r\n"
    b"     Wow You got it!\r\n"
    b"The magic number was: A\r\n"
    b"\r\n\r\n"
)


def main():
    board, elf = sys.argv[1], sys.argv[2]
    if not os.path.isfile(elf):
        sys.exit(f"{elf} is missing: build the firmware preset first")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "example_round.qs")
    with tempfile.TemporaryDirectory() as tmp:
        transcript = os.path.join(tmp, "transcript")
        run = subprocess.run([board, "--script", script, "--transcript", transcript, elf],
                             capture_output=True, timeout=120)
        if run.returncode != 0:
            sys.exit(f"quillop-board exited {run.returncode}: {run.stderr.decode(errors='replace')}")
        with open(transcript, "rb") as f:
            received = f.read()
    if run.stdout != received:
        sys.exit("standard output differs from the transcript")
    # The script ends right after the second round: it is the transcript's tail.
    second_round = received[received.rfind(b"Press any key"):]
    if received.count(b"Press any key") == 2 and second_round == EXPECTED:
        print("example round: byte for byte")
        return
    sys.exit("the example round differs:\n" + repr(second_round) + "\nexpected:\n" + repr(EXPECTED))


if __name__ == "__main__":
    main()
