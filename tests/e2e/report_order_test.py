#!/usr/bin/env python3
"""The order of the writes on every path that ends a run with -B, read from the system calls
themselves (strace -f -y -e trace=write), never from timing: the collected records of the .cif
and the .err come first, then the note that ends the .cif of a run that ended early, then the
report line, then the line that says where or why, then the line that counts the complete blocks
before the note, then the end. The paths: a refused cell number, the end of the input inside a block (at the formula line
and in the cell numbers), a refused write (the output grown past the size limit), an interrupt
(the clearing text of the progress line is the report there), and with -k a refused block, after
whose report the run goes on. Each case is one row of CASES.

    report_order_test.py REFCIF
"""
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from waiting import waiting_for_input  # noqa: E402

DEADLINE = 30  # seconds: only for a run that never gets where it must

GOOD = (b'Good block\nNa Cl\n5.6402 5.6402 5.6402 90 90 90\nF m -3 m\n'
        b'Na1 4 a 0 0 0 1 0.01\nCl1 4 b 0.5 0.5 0.5 1 0.01\n\n')
TYPO = b'Typo\nNa Cl\n5.64 x 5.64 90 90 90\nF m -3 m\nNa1 4 a 0 0 0 1 0.01\n\n'
BIG = b'Big block\nNa Cl\n5.64 5.64 5.64 90 90 90\nF m -3 m\n' + \
    b''.join(b'Na%d 4 a 0 0 0 1 0.01\n' % i for i in range(60))

NOTE = b'# refcif: the conversion ended here: '
ENDED_AFTER = rb'^refcif: .*x\.cif: the conversion ended after \d+ complete blocks?\\n$'
WRITE = re.compile(rb'^(\d+) +write\((\d+)(?:<([^>]*)>)?, "((?:[^"\\]|\\.)*)"')
SEVERE = b'refcif: severe ('


def fail(what):
    print('FAIL: ' + what)
    sys.exit(1)


def writes(trace):
    """The writes in order, each (target, text as strace shows it), and the last line."""
    found = []
    with open(trace, 'rb') as file:
        lines = file.read().splitlines()
    for line in lines:
        match = WRITE.match(line)
        if not match:
            continue
        fd, path, text = int(match.group(2)), match.group(3) or b'', match.group(4)
        if path.endswith(b'.cif'):
            found.append(('cif', text))
        elif path.endswith(b'.err'):
            found.append(('err', text))
        elif fd == 2:
            # With -B a standard error that is no terminal is collected too: a write may hold
            # several of its lines, each taken here as the record it is.
            found.extend(('stderr', piece) for piece in re.findall(rb'.*?\\n|.+$', text))
    return found, lines[-1] if lines else b''


def check_report_order(found, detail, ending, last, going_on=False, note=None, counted=False):
    """The collected records of both files, the note that ends the .cif (when `note`, its last
    write before the report), the report, its detail line, the line that says after how many
    complete blocks the .cif ends (when `counted`), the end."""
    problems = []
    kinds = [kind for kind, _ in found]
    reports = [i for i, (kind, text) in enumerate(found)
               if kind == 'stderr' and text.startswith(SEVERE)]
    if len(reports) != 1:
        return [f'{len(reports)} report lines in {found!r}']
    at = reports[0]
    for kind in ('cif', 'err'):
        if kind not in kinds[:at]:
            problems.append(f'no {kind} records written before the report: {found!r}')
    cif_writes = [text for kind, text in found[:at] if kind == 'cif']
    notes = [text for text in cif_writes if NOTE in text]
    if note is None and notes:
        problems.append(f'a note in the .cif of a run that goes on: {notes!r}')
    if note is not None and (not cif_writes or not re.search(note, cif_writes[-1]) or
                             len(notes) != 1):
        problems.append(f'the last .cif write before the report is not the note {note!r}: '
                        f'{cif_writes[-2:]!r}')
    if at + 1 >= len(found) or found[at + 1][0] != 'stderr' or \
            not re.search(detail, found[at + 1][1]):
        problems.append(f'the report is not followed by its line {detail!r}: {found[at:]!r}')
    after = found[at + 2:]
    if counted:
        if not after or after[0][0] != 'stderr' or not re.search(ENDED_AFTER, after[0][1]):
            problems.append(f'no line that says after how many blocks the .cif ends: {after!r}')
        after = after[1:]
    if going_on:
        if 'cif' not in [kind for kind, _ in after]:
            problems.append(f'no records after the report of a refused block with -k: {after!r}')
    elif after:
        problems.append(f'writes after the report and its line: {after!r}')
    if not re.search(ending, last):
        problems.append(f'the run ends with {last!r}, not {ending!r}')
    return problems


def traced(refcif, folder, args, prefix=(), env=None, **popen):
    trace = os.path.join(folder, 'trace')
    # A sanitizer build's leak check cannot run under ptrace; the other tests run it.
    env = dict(env or os.environ)
    env['ASAN_OPTIONS'] = ':'.join(filter(None, [env.get('ASAN_OPTIONS'), 'detect_leaks=0']))
    command = ['strace', '-f', '-q', '-y', '-s', '4096', '-e', 'trace=write', '-o', trace,
               *prefix, refcif, '-B', '-y', '-q', *args, 'x']
    return trace, subprocess.Popen(command, cwd=folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, env=env, **popen)


def ending_case(refcif, folder, data, detail, ending, args=(), prefix=(), going_on=False,
                note=None, counted=False):
    with open(os.path.join(folder, 'x.ref'), 'wb') as file:
        file.write(data)
    # The standard error a file of its own: on the null device, as the standard output is, the
    # two would be one file, and with -B their records one collection written through either.
    with open(os.path.join(folder, 'stderr.txt'), 'wb') as stderr:
        trace, process = traced(refcif, folder, args, prefix, stderr=stderr)
    process.wait(DEADLINE)
    found, last = writes(trace)
    return check_report_order(found, detail, ending, last, going_on, note, counted)


def child_of(pid):
    """The process that `pid` started (strace's tracee), once it is there."""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        for entry in os.listdir('/proc'):
            if not entry.isdigit():
                continue
            try:
                with open(f'/proc/{entry}/stat', 'rb') as file:
                    stat = file.read()
            except OSError:
                continue
            # The parent's pid is the second field after the name in parentheses.
            if int(stat[stat.rindex(b')') + 2:].split()[1]) == pid:
                return int(entry)
        time.sleep(0.001)
    fail('strace started no refcif')


def interrupt_case(refcif, folder):
    """The input through a pipe that stays open, the standard error on a terminal: once the
    progress line is shown, SIGINT. The handler writes what was collected, then clears the line
    and says after how many complete blocks the .cif ends, and the signal ends the process."""
    fifo = os.path.join(folder, 'x.ref')
    os.mkfifo(fifo)
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 24, 80, 0, 0))
    trace, process = traced(refcif, folder, [], stderr=slave,
                            env=dict(os.environ, TERM='xterm'))
    os.close(slave)
    pipe = os.open(fifo, os.O_WRONLY)
    try:
        os.write(pipe, GOOD * 100)  # the line is drawn first after 64 blocks
        shown = b''
        end = time.monotonic() + DEADLINE
        while b' blocks' not in shown:
            if time.monotonic() > end:
                fail(f'no progress line: {shown!r}')
            if select.select([master], [], [], 0.1)[0]:
                shown += os.read(master, 4096)
        # Every block written is converted once the run waits for more.
        child = child_of(process.pid)
        while not waiting_for_input(child, pipe):
            if time.monotonic() > end:
                fail('refcif never waited for more input')
            time.sleep(0.001)
        os.kill(child, signal.SIGINT)
        process.wait(DEADLINE)
    finally:
        os.close(pipe)
        os.close(master)
        if process.poll() is None:
            process.kill()
    found, last = writes(trace)
    problems = []
    drawn = [i for i, (kind, text) in enumerate(found) if kind == 'stderr']
    records = [i for i, (kind, _) in enumerate(found) if kind in ('cif', 'err')]
    if not drawn or not records:
        return [f'no progress line or no records: {found!r}']
    # The line cleared, then the count the .cif's note gives, as after a report.
    clearing = drawn[-2] if len(drawn) > 1 else drawn[-1]
    if found[clearing][1] != rb'\r\33[K':
        problems.append(f'the write before the count is not the clearing of the line: '
                        f'{found[clearing:]!r}')
    if not re.search(rb'^refcif: .*x\.cif: the conversion ended after 100 complete blocks\\n$',
                     found[drawn[-1]][1]):
        problems.append(f'the last write is not the count of complete blocks: {found[clearing:]!r}')
    if records[0] < drawn[0]:
        problems.append('records were written before the interrupt, not collected')
    for kind in ('cif', 'err'):
        if kind not in [found[i][0] for i in records]:
            problems.append(f'no {kind} records written after the interrupt: {found!r}')
    if records[-1] > clearing:
        problems.append(f'records after the clearing text: {found[clearing:]!r}')
    last_cif = [text for kind, text in found if kind == 'cif'][-1]
    if not re.search(rb'^# refcif: the conversion ended here: interrupted \(SIGINT\), '
                     rb'after 100 complete blocks\\r\\n$', last_cif):
        problems.append(f'the last .cif write is not the note of the interrupt: {last_cif!r}')
    if b'killed by SIGINT' not in last:
        problems.append(f'the run ends with {last!r}, not by SIGINT')
    return problems


CASES = {
    'a refused cell number': lambda r, d: ending_case(
        r, d, GOOD + TYPO, rb"^refcif: .*x\.ref:10:6: 'x' is not a number, in the cell numbers",
        rb'exited with 59', note=rb"^# refcif: .*x\.ref:10:6: 'x' is not a number.*, after 1 "
        rb'complete block\\r\\n$', counted=True),
    'the end of the input at the formula line': lambda r, d: ending_case(
        r, d, GOOD + b'Cut\n', rb'^refcif: .*x\.ref:8: the file ends at the formula line',
        rb'exited with 24', note=rb'^# refcif: .*x\.ref:8: the file ends at the formula line',
        counted=True),
    'the end of the input in the cell numbers': lambda r, d: ending_case(
        r, d, GOOD + b'Cut\nNa Cl\n5.64 5.64\n',
        rb'^refcif: .*x\.ref:10: the file ends in the cell numbers', rb'exited with 24',
        note=rb'^# refcif: .*x\.ref:10: the file ends in the cell numbers', counted=True),
    # The .cif's own write refused: the note is tried once, on a line of its own, uncounted.
    'a refused write': lambda r, d: ending_case(
        r, d, BIG, rb'^refcif: .*x\.cif: File too large', rb'exited with 38',
        prefix=['prlimit', '--fsize=2048', '--'],
        note=rb'^\\r\\n# refcif: the conversion ended here: error during write, x\.cif: File '
        rb'too large\\r\\n$'),
    'a refused cell number with -k': lambda r, d: ending_case(
        r, d, GOOD + TYPO + GOOD, rb"^refcif: .*x\.ref:10:6: 'x' is not a number",
        rb'exited with 59', args=['-k'], going_on=True),
    'an interrupt': interrupt_case,
}


def main():
    refcif = os.path.realpath(sys.argv[1])
    if shutil.which('strace') is None or subprocess.run(
            ['strace', '-o', os.devnull, 'true'], capture_output=True).returncode != 0:
        print('strace cannot trace here: skipped')
        sys.exit(77)
    failed = False
    for name, case in CASES.items():
        with tempfile.TemporaryDirectory() as folder:
            for problem in case(refcif, folder):
                print(f'FAIL: {name}: {problem}')
                failed = True
    if failed:
        sys.exit(1)
    print('ok')


if __name__ == '__main__':
    main()
