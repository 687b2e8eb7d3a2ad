#!/usr/bin/env python3
"""Runs refcif on a pseudo-terminal, as a user at a terminal would: the progress line and the
summary line of a quiet run, their fit to the terminal's width, TERM=dumb, Ctrl-C during a run and
Ctrl-D at an overwrite question. Each case is one row of CASES; every check names its case.

    terminal_test.py REFCIF INTERRUPT_IN_WRITE

INTERRUPT_IN_WRITE is the library that the cases of an interrupt inside a write preload.
"""
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

PROMPT = b' Target .txt file already exists. Overwrite? Y/N [Y]:'
NAME_PROMPT = b' Enter name of multiple REF (no extension) :'
CONSOLE_END = b'refcif: severe (24): end-of-file during read, unit -4, file CONIN$'
ERASE = b'\x1b[K'


def block(i):
    return f'T{i}\nNa Cl\n5.64 5.64 5.64 90 90 90\nF m -3 m\nNa1 4 a 0 0 0 1 0.01\n\n'.encode()


def blocks(count):
    return b''.join(block(i) for i in range(count))


LONG_DIR = 'a_folder_whose_name_is_long_enough_to_need_cutting_on_any_terminal'


def run(refcif, directory, args, env, columns, streams, script, fifo_data=None):
    """Runs refcif in `directory` with the standard streams named by `streams` (a dict of 'pty'
    or a file name for stdin, stdout, stderr) and answers the pty's output as `script` says: a
    list of (the count of a text to wait for in the output, bytes to type). Returns (status, pty
    output)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 24, columns, 0, 0))
    opened = []

    def stream(name, mode):
        where = streams.get(name, 'pty')
        if where == 'pty':
            return slave
        f = open(os.path.join(directory, where), mode)
        opened.append(f)
        return f

    def become_terminal_session():
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    writer = None
    if fifo_data is not None:
        # The input is a pipe: the run waits for more after the data, until it is interrupted.
        fifo_path, data = fifo_data
        os.mkfifo(os.path.join(directory, fifo_path))
        done = threading.Event()

        def feed():
            with open(os.path.join(directory, fifo_path), 'wb') as fifo:
                fifo.write(data)
                fifo.flush()
                done.wait(30)

        writer = threading.Thread(target=feed, daemon=True)
        writer.start()

    process = subprocess.Popen([refcif] + args, cwd=directory, env=env,
                               stdin=stream('stdin', 'rb'), stdout=stream('stdout', 'wb'),
                               stderr=stream('stderr', 'wb'), pass_fds=(slave,),
                               preexec_fn=become_terminal_session)
    os.close(slave)
    for f in opened:
        f.close()
    output = b''
    steps = list(script)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if steps and output.count(steps[0][0][0]) >= steps[0][0][1]:
            os.write(master, steps.pop(0)[1])
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # every slave descriptor closed
                chunk = b''
            if not chunk:
                break
            output += chunk
    else:
        process.kill()
    status = process.wait(10)
    os.close(master)
    if writer is not None:
        done.set()
        writer.join(5)
    return status, output


def columns_of(segment):
    """Columns a segment of terminal output takes: UTF-8 characters of several bytes as two."""
    text = segment.replace(ERASE, b'').decode('utf-8', 'replace')
    return sum(1 if ord(c) < 0x80 else 2 for c in text)


def progress_segments(output):
    """The texts drawn over each other between carriage returns and line ends."""
    return [s for s in re.split(rb'[\r\n]', output) if s.strip(b' ').replace(ERASE, b'')]


def big_batch(columns, term):
    files = {'small.ref': block(0), os.path.join(LONG_DIR, 'big.ref'): blocks(20000)}
    args = ['-q', 'small', os.path.join(LONG_DIR, 'big')]
    expected_summaries = [b'refcif: small.ref: 1 block -> small.cif\r\n',
                          f'refcif: {LONG_DIR}/big.ref: 20000 blocks -> {LONG_DIR}/big.cif\r\n'
                          .encode()]
    width = columns or 80

    def check(status, output, directory):
        problems = []
        if status != 0:
            problems.append(f'status {status}')
        for summary in expected_summaries:
            if summary not in output:
                problems.append(f'no summary line {summary!r}')
        drawn = [s for s in progress_segments(output) if b'[2/2]' in s]
        if not drawn:
            problems.append('no progress line for the second NAME')
        for s in progress_segments(output):
            if s.replace(ERASE, b'') + b'\r\n' in expected_summaries:
                continue
            # Room for the cursor and the terminal's echo of Ctrl-C.
            if columns_of(s) > width - 3:
                problems.append(f'{columns_of(s)} columns on a terminal of {width}: {s!r}')
        if term == 'dumb' and b'\x1b' in output:
            problems.append('an escape sequence with TERM=dumb')
        if term != 'dumb' and drawn and ERASE not in output:
            problems.append('no erase sequence')
        return problems

    return dict(files=files, args=args, env={'TERM': term}, columns=columns, check=check)


def quiet_run_with_errors_to_a_file():
    def check(status, output, directory):
        problems = [] if status == 0 else [f'status {status}']
        with open(os.path.join(directory, 'errors')) as f:
            if f.read():
                problems.append('something on the standard error, which is a file')
        if output:
            problems.append(f'on the terminal: {output[:80]!r}')
        return problems

    return dict(files={'x.ref': blocks(20000)}, args=['-q', 'x'], streams={'stderr': 'errors'},
                check=check)


# The line an interrupt ends with, after the clearing, as the terminal shows it.
COUNT_LINE = rb'refcif: [^\r\n]*/x\.cif: the conversion ended after \d+ complete blocks?\r\n'


def interrupted(term):
    def check(status, output, directory):
        problems = []
        if status != -signal.SIGINT:
            problems.append(f'status {status}, not the end by SIGINT')
        last = output.rfind(b'\rrefcif: x.ref: ')
        if last < 0:
            problems.append(f'no progress line: {output!r}')
            return problems
        # The line, the terminal's echo of the interrupt, then the clearing (the erase sequence,
        # or blanks over the line and the echo) and the count of complete blocks. The terminal
        # sends the signal before it writes its echo, so the echo may also come later.
        drawn = output[last + 1:]
        text = re.match(rb'refcif: x\.ref: \d+ blocks', drawn).group(0)
        if term == 'dumb':
            clearing = b'\r' + b' ' * (len(text) + 2) + b'\r'
        else:
            clearing = ERASE + b'\r' + ERASE
        expected = re.escape(text + clearing) + COUNT_LINE
        if drawn.count(b'^C') != 1 or not re.fullmatch(expected, drawn.replace(b'^C', b'', 1)):
            problems.append(f'{drawn!r}, not {text + clearing!r} with the echo and the count')
        return problems

    return dict(fifo=('x.ref', blocks(200)), args=['-q', 'x'], env={'TERM': term},
                script=[((b'blocks', 1), b'\x03')], check=check)


def interrupted_inside_the_write(term):
    """SIGINT raised by the preloaded write() as soon as the first progress line has gone out:
    the handler must already hold the text that clears that line."""
    def check(status, output, directory):
        problems = []
        if status != -signal.SIGINT:
            problems.append(f'status {status}, not the end by SIGINT')
        drawn = re.fullmatch(rb'\r(refcif: x\.ref: 64 blocks, \d+%)(.*)', output, re.S)
        if not drawn:
            return problems + [f'not the first progress line alone: {output!r}']
        text, after = drawn.groups()
        # No echo of the interrupt: the terminal did not send it.
        if term == 'dumb':
            clearing = b'\r' + b' ' * (len(text) + 2) + b'\r'
        else:
            clearing = ERASE + b'\r' + ERASE
        if not re.fullmatch(re.escape(clearing) + COUNT_LINE, after):
            problems.append(f'{after!r} after the line, not {clearing!r} and the count')
        return problems

    return dict(files={'x.ref': blocks(20000)}, args=['-q', 'x'], env={'TERM': term},
                interrupt_in_write=True, check=check)


def console_end_in_batch():
    files = {'a.ref': block(0), 'a.cif': b'old a\n', 'b.ref': block(1), 'b.cif': b'old b\n',
             'c.ref': block(2)}

    def check(status, output, directory):
        problems = []
        if status != 24:
            problems.append(f'status {status}')
        # The first question answered, the second ended by Ctrl-D: a line end closes the prompt,
        # the report stands on a line of its own, and nothing is asked or converted after it.
        tail = PROMPT + b'\r\r\n' + CONSOLE_END + b'\r\n'
        if not output.endswith(tail) or output.count(PROMPT) != 2:
            problems.append(f'output {output!r}')
        with open(os.path.join(directory, 'b.cif'), 'rb') as f:
            if f.read() != b'old b\n':
                problems.append('b.cif changed')
        if os.path.exists(os.path.join(directory, 'c.cif')):
            problems.append('c converted after the end of the console input')
        return problems

    return dict(files=files, args=['a', 'b', 'c'],
                script=[((PROMPT, 1), b'y\n'), ((PROMPT, 2), b'\x04')], check=check)


def console_end_in_dialogue():
    def check(status, output, directory):
        # As in a batch: a line end closes the prompt, the report stands on a line of its own.
        expected = NAME_PROMPT + b'x\r\n' + PROMPT + b'\r\r\n' + CONSOLE_END + b'\r\n'
        problems = [] if status == 24 else [f'status {status}']
        if output != expected:
            problems.append(f'output {output!r}, not {expected!r}')
        return problems

    return dict(files={'x.ref': block(0), 'x.cif': b'old\n'}, args=[],
                script=[((NAME_PROMPT, 1), b'x\n'), ((PROMPT, 1), b'\x04')], check=check)


def keep_going_summary():
    typo = block(0) + b'Typo\nC\n1 2 3 4.l23 90 90\nP 1\n\n' + block(2)

    def check(status, output, directory):
        problems = [] if status == 59 else [f'status {status}']
        # The file holds three data blocks, the refused one a stub: the summary counts them all.
        if b'refcif: typo.ref: 3 blocks, 1 refused -> typo.cif\r\n' not in output:
            problems.append(f'no summary of three blocks, one refused: {output!r}')
        return problems

    return dict(files={'typo.ref': typo}, args=['-ykq', 'typo'], check=check)


def loud_runs(dialogue):
    """Without -q the formula echo is on the terminal, and neither a progress nor a summary line
    is drawn, in a batch or in the dialogue."""
    echo = b' Chemical formula::\r\r\nCl   1.00 Na   1.00\r\r\n'
    expected = NAME_PROMPT + b'a\r\n' + echo if dialogue else echo * 2

    def check(status, output, directory):
        problems = [] if status == 0 else [f'status {status}']
        if output != expected:
            problems.append(f'output {output!r}, not {expected!r}')
        return problems

    if dialogue:
        return dict(files={'a.ref': block(0)}, args=[], script=[((NAME_PROMPT, 1), b'a\n')],
                    check=check)
    return dict(files={'a.ref': block(0), 'b.ref': block(1)}, args=['-y', 'a', 'b'], check=check)


def console_end_at_name():
    def check(status, output, directory):
        expected = NAME_PROMPT + b'\r\r\n' + CONSOLE_END + b'\r\n'
        problems = [] if status == 24 else [f'status {status}']
        if output != expected:
            problems.append(f'output {output!r}, not {expected!r}')
        return problems

    return dict(args=[], script=[((NAME_PROMPT, 1), b'\x04')], check=check)


CASES = {
    'quiet batch, 50 columns': big_batch(50, 'xterm'),
    'quiet batch, width unknown, TERM=dumb': big_batch(0, 'dumb'),
    'quiet run, errors to a file': quiet_run_with_errors_to_a_file(),
    'Ctrl-C during a run': interrupted('xterm'),
    'Ctrl-C during a run, TERM=dumb': interrupted('dumb'),
    'SIGINT inside the write of the first progress line': interrupted_inside_the_write('xterm'),
    'SIGINT inside the write of the first progress line, TERM=dumb':
        interrupted_inside_the_write('dumb'),
    'Ctrl-D at the second question of a batch': console_end_in_batch(),
    'Ctrl-D at the question of the dialogue': console_end_in_dialogue(),
    'Ctrl-D at the name prompt': console_end_at_name(),
    'summary of a run that gave up a block': keep_going_summary(),
    'no summary line without -q, in a batch': loud_runs(False),
    'no summary line without -q, in the dialogue': loud_runs(True),
}


def main():
    refcif = os.path.realpath(sys.argv[1])
    interrupt_in_write = os.path.realpath(sys.argv[2])
    failed = 0
    for name, case in CASES.items():
        with tempfile.TemporaryDirectory(prefix='refcif-terminal.') as directory:
            for path, data in case.get('files', {}).items():
                os.makedirs(os.path.dirname(os.path.join(directory, path)), exist_ok=True)
                with open(os.path.join(directory, path), 'wb') as f:
                    f.write(data)
            env = {k: v for k, v in os.environ.items() if not k.startswith('FORT')}
            env.pop('TERM', None)
            env.update(case.get('env', {}))
            if case.get('interrupt_in_write'):
                env['LD_PRELOAD'] = interrupt_in_write
            status, output = run(refcif, directory, case['args'], env, case.get('columns', 80),
                                 case.get('streams', {}), case.get('script', []),
                                 case.get('fifo'))
            problems = case['check'](status, output, directory)
        for problem in problems:
            print(f'FAIL {name}: {problem}')
        if not problems:
            print(f'PASS {name}')
        failed += bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
