#!/usr/bin/env python3
"""Runs a program with its standard input and output on a pseudo-terminal, as at a console.

    terminal.py TYPED SHOWN ERRORS PROGRAM [ARG...]

The terminal is raw, as a console host that reads the keys itself sets it, so that what is typed
before the program reads is neither lost nor changed. Once the program has shown something (its
prompt), the bytes of the file TYPED are typed, each line feed as CR LF: a console host takes the
CR as the Enter key, a program reading the raw terminal drops it before the LF. What the terminal
shows goes to the file SHOWN with carriage returns and control sequences left out, and without
the echo of the typed text, which a console host writes and a raw terminal does not. The
standard error goes to the file ERRORS. The exit status is the program's, 124 when it has not
ended after 30 seconds.
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import termios
import time

TIMEOUT = 30.0
CONTROL = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[@-Z\\-_]|\r")


def main():
    typed_path, shown_path, errors_path, *command = sys.argv[1:]
    with open(typed_path, "rb") as typed_file:
        typed = typed_file.read()
    master, slave = pty.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[0] &= ~termios.ICRNL
    attributes[3] &= ~(termios.ICANON | termios.ECHO)
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    with open(errors_path, "wb") as errors:
        program = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=errors,
                                   start_new_session=True)
    os.close(slave)

    shown = b""
    to_type = typed.replace(b"\n", b"\r\n")
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # every holder of the terminal has gone
                break
            if not chunk:
                break
            shown += chunk
            if to_type:
                os.write(master, to_type)
                to_type = b""
    timed_out = False
    try:
        program.wait(timeout=max(0.0, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        # The program leads a process group of its own: whatever it started goes with it.
        os.killpg(program.pid, signal.SIGKILL)
        program.wait()
        timed_out = True
        sys.stderr.write("terminal.py: the program did not end; it showed %r\n" % shown)
    os.close(master)

    text = CONTROL.sub(b"", shown)
    if typed:
        text = text.replace(typed, b"", 1)
    with open(shown_path, "wb") as shown_file:
        shown_file.write(text)
    if timed_out:
        return 124
    return program.returncode if program.returncode >= 0 else 128 - program.returncode


if __name__ == "__main__":
    sys.exit(main())
