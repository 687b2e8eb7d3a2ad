"""Waiting for a process to get where a test wants it, by what the system shows of it, never for
a time: the deadline only ends a run that never gets there."""
import fcntl
import sys
import termios


def waiting_for_input(pid, pipe):
    """The process has taken every byte written to `pipe` (the writing end) and sleeps in a read
    of it."""
    unread = fcntl.ioctl(pipe, termios.FIONREAD, b'\0\0\0\0')
    if int.from_bytes(unread, sys.byteorder) != 0:
        return False
    try:
        with open(f'/proc/{pid}/wchan') as file:
            wchan = file.read().strip()
        if wchan not in ('', '0'):
            return wchan.endswith('pipe_read')
        with open(f'/proc/{pid}/syscall') as file:
            return file.read().split()[0] == '0'  # read, on the systems this test runs on
    except (OSError, IndexError):
        return False
