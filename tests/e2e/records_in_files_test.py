#!/usr/bin/env python3
"""What an interrupted or stopped run leaves in its files. The input comes through a named pipe,
a part at a time; while refcif waits for the next part, its .cif and .err must hold exactly what
a run of the input so far gives (a run of that part as a whole file): every record is in its file
the moment it is complete, and none is held back. An interrupt (SIGINT) at such a point leaves
the same files, the .cif ended by a note that says so and how many blocks are complete. With -B
the records are collected, and SIGINT, SIGTERM and SIGHUP still leave every complete record in
the files, and the note; in a batch of NAMEs too, whichever NAME the signal comes in, each
record once. So with the standard output and error, which -B collects when they are files (each
its own, or one for both): while the run waits, nothing of them is written yet; after the signal
they hold what a run of the input so far writes there.

    records_in_files_test.py REFCIF EXAMPLE.ref
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from waiting import waiting_for_input  # noqa: E402

DEADLINE = 30  # seconds: only for a run that never gets where it must


def fail(what):
    print('FAIL: ' + what)
    sys.exit(1)


def read(path):
    try:
        with open(path, 'rb') as file:
            return file.read()
    except FileNotFoundError:
        return b''


def stop_points(text, count):
    """Where the input is cut: after the last atom line of some blocks, and inside a block after
    its cell line, so that the files stop in the middle of a block too."""
    blocks = text.split(b'\n\n')
    points, at = [], 0
    for i, block in enumerate(blocks[:-1]):
        if i in (0, 2):
            points.append(at + len(b'\n'.join(block.split(b'\n')[:3])) + 1)
        at += len(block) + 2
        if i in (1, 3, 4):
            points.append(at - 1)
    return sorted(points)[:count]


NOTE = b'# refcif: the conversion ended here: '


def without_note(cif):
    """The .cif without the note that ends the file of a run that ended early."""
    at = cif.rfind(NOTE)
    return cif if at < 0 or (at > 0 and cif[at - 1:at] != b'\n') else cif[:at]


def interrupted(cif, ending):
    """What an interrupt leaves where the run of the part has `cif`: its records, and the note.
    At every stop point the last block of the part is not yet complete."""
    records = without_note(cif)
    complete = records.count(b'\ndata_') + records.startswith(b'data_') - 1
    return records + NOTE + b'interrupted (%s), after %d complete block%s\r\n' % (
        signal.Signals(ending).name.encode(), complete, b'' if complete == 1 else b's')


def convert(refcif, folder, name, data, options):
    """The .cif (without the note that the part's early end gives it) and .err of a whole run of
    `data` as NAME.ref."""
    with open(os.path.join(folder, name + '.ref'), 'wb') as file:
        file.write(data)
    subprocess.run([refcif, '-y', '-q', *options, name], cwd=folder, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return (without_note(read(os.path.join(folder, name + '.cif'))),
            read(os.path.join(folder, name + '.err')))


def wait_until(condition, what):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            fail(what)
        time.sleep(0.001)


def case(refcif, folder, text, points, options, ending):
    """One run fed through a pipe up to each point in turn, checked there; ended at the last
    point by the signal `ending`, or else given the rest of the input."""
    label = ' '.join(options) or 'default'
    run_name = 'piped'
    fifo = os.path.join(folder, run_name + '.ref')
    for stale in ('.ref', '.cif', '.err'):
        if os.path.exists(os.path.join(folder, run_name + stale)):
            os.unlink(os.path.join(folder, run_name + stale))
    os.mkfifo(fifo)
    process = subprocess.Popen([refcif, '-y', '-q', *options, run_name], cwd=folder,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    pipe = os.open(fifo, os.O_WRONLY)
    sent = 0
    try:
        for point in points:
            os.write(pipe, text[sent:point])
            sent = point
            expected = convert(refcif, folder, 'part', text[:point], [])
            got = lambda: (read(os.path.join(folder, run_name + '.cif')),
                           read(os.path.join(folder, run_name + '.err')))
            if '-B' not in options:
                # Each record as soon as it is complete: the files reach the run of the part.
                wait_until(lambda: got() == expected,
                           f'{label}: at byte {point} the files never held the records made '
                           f'so far ({len(got()[0])} of {len(expected[0])} .cif bytes)')
            wait_until(lambda: waiting_for_input(process.pid, pipe),
                       f'{label}: refcif never waited for input at byte {point}')
            # Stopped where it waits, the run has in its files what it made, and no more.
            process.send_signal(signal.SIGSTOP)
            if got() != expected and '-B' not in options:
                fail(f'{label}: at byte {point} the files hold other records than those made')
            if '-B' in options and got()[0] and got()[0] == expected[0]:
                fail(f'{label}: at byte {point} the records were written, not collected')
            process.send_signal(signal.SIGCONT)
        if ending is not None:
            process.send_signal(ending)
            status = process.wait(timeout=DEADLINE)
            if status != -ending:
                fail(f'{label}: ended by signal {ending}, refcif exits with {status}')
            if got() != (interrupted(expected[0], ending), expected[1]):
                fail(f'{label}: after signal {ending} at byte {sent} the files do not hold '
                     f'every complete record and the note ({len(got()[0])} of '
                     f'{len(interrupted(expected[0], ending))} .cif bytes)')
            return
        os.write(pipe, text[sent:])
    finally:
        os.close(pipe)
        if process.poll() is None and ending is not None:
            process.kill()
    process.wait(timeout=DEADLINE)
    if got() != convert(refcif, folder, 'whole', text, []):
        fail(f'{label}: the files of the whole piped run differ from those of a plain run')


def batch_case(refcif, folder, text, point, stopped, ending):
    """A batch of three NAMEs with -B, the input of NAME number `stopped` (from 0) a pipe that
    stops at `point`, where the signal comes: the NAMEs before hold their whole files, each
    record once, the interrupted one what the part makes and the note, the later ones nothing."""
    names = ['first', 'second', 'third']
    label = f'-B batch, {ending.name} in NAME {stopped + 1}'
    for name in names:
        for suffix in ('.ref', '.cif', '.err'):
            if os.path.lexists(os.path.join(folder, name + suffix)):
                os.unlink(os.path.join(folder, name + suffix))
    for i, name in enumerate(names):
        if i == stopped:
            os.mkfifo(os.path.join(folder, name + '.ref'))
        else:
            with open(os.path.join(folder, name + '.ref'), 'wb') as file:
                file.write(text)
    whole = convert(refcif, folder, 'whole', text, [])
    part = convert(refcif, folder, 'part', text[:point], [])
    process = subprocess.Popen([refcif, '-y', '-q', '-B', *names], cwd=folder,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    pipe = os.open(os.path.join(folder, names[stopped] + '.ref'), os.O_WRONLY)
    try:
        os.write(pipe, text[:point])
        wait_until(lambda: waiting_for_input(process.pid, pipe),
                   f'{label}: refcif never waited for input')
        process.send_signal(ending)
        status = process.wait(timeout=DEADLINE)
    finally:
        os.close(pipe)
        if process.poll() is None:
            process.kill()
    if status != -ending:
        fail(f'{label}: refcif exits with {status}')
    for i, name in enumerate(names):
        got = (read(os.path.join(folder, name + '.cif')), read(os.path.join(folder, name + '.err')))
        expected = whole if i < stopped else \
            (interrupted(part[0], ending), part[1]) if i == stopped else (b'', b'')
        if got != expected:
            fail(f'{label}: {name} holds {len(got[0])} .cif and {len(got[1])} .err bytes, not '
                 f'{len(expected[0])} and {len(expected[1])}: every complete record once')


def with_line_warnings(text):
    """The input with a control character at the end of each block's title, which the run warns
    about as it writes that title. (A mended atom row is warned about only once the lines after
    it show that no block head follows it, which a run that waits for them has not seen.)"""
    blocks = text.split(b'\n\n')
    for i, block in enumerate(blocks):
        lines = block.split(b'\n')
        if len(lines) > 4:
            lines[0] += b'\x01'
        blocks[i] = b'\n'.join(lines)
    return b'\n\n'.join(blocks)


def streams_of(refcif, folder, name, data, options, one_file):
    """The standard output and error of a whole run of `data` as NAME.ref, up to a report (the
    end of a part inside a block), which a run that waits for more input has not made."""
    with open(os.path.join(folder, name + '.ref'), 'wb') as file:
        file.write(data)
    out_path, err_path = os.path.join(folder, 'out.txt'), os.path.join(folder, 'err.txt')
    with open(out_path, 'wb') as out, open(err_path, 'wb') as err:
        subprocess.run([refcif, '-y', *options, name], cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=out, stderr=subprocess.STDOUT if one_file else err, check=False)
    return tuple(named(read(path).split(b'refcif: severe')[0], folder, name)
                 for path in (out_path, err_path))


def named(data, folder, name):
    """The bytes with the input's path, which messages show, written as F."""
    return data.replace(os.path.join(folder, name + '.ref').encode(), b'F')


def streams_case(refcif, folder, text, points, ending, one_file):
    """A run with -B, its standard output and error to files, fed up to each point and ended
    there by `ending`."""
    label = f'-B, standard streams {"on one file" if one_file else "on two files"}'
    fifo = os.path.join(folder, 'piped.ref')
    for stale in ('piped.ref', 'piped.cif', 'piped.err'):
        if os.path.exists(os.path.join(folder, stale)):
            os.unlink(os.path.join(folder, stale))
    os.mkfifo(fifo)
    out_path = os.path.join(folder, 'piped-out.txt')
    err_path = os.path.join(folder, 'piped-err.txt')
    with open(out_path, 'wb') as out, open(err_path, 'wb') as err:
        process = subprocess.Popen([refcif, '-B', '-y', 'piped'], cwd=folder,
                                   stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT if one_file else err)
    got = lambda: (named(read(out_path), folder, 'piped'), named(read(err_path), folder, 'piped'))
    pipe = os.open(fifo, os.O_WRONLY)
    sent = 0
    try:
        for point in points:
            os.write(pipe, text[sent:point])
            sent = point
            wait_until(lambda: waiting_for_input(process.pid, pipe),
                       f'{label}: refcif never waited for input at byte {point}')
            if got() != (b'', b''):
                fail(f'{label}: at byte {point} the standard streams were written, not collected')
        expected = streams_of(refcif, folder, 'part', text[:sent], [], one_file)
        if expected == (b'', b''):
            fail(f'{label}: the part makes nothing on the standard streams to check')
        process.send_signal(ending)
        status = process.wait(timeout=DEADLINE)
    finally:
        os.close(pipe)
        if process.poll() is None:
            process.kill()
    if status != -ending:
        fail(f'{label}: ended by signal {ending}, refcif exits with {status}')
    # The run's own ending: the count of complete blocks, last on the standard error.
    out, err = got()
    counted = re.search(rb'refcif: [^\n]*piped\.cif: the conversion ended after \d+ complete '
                        rb'blocks?\n\Z', out if one_file else err)
    if counted is None:
        fail(f'{label}: after signal {ending} the standard error does not end with the count of '
             f'complete blocks: {(out, err)!r}')
    if one_file:
        out = out[:counted.start()]
    else:
        err = err[:counted.start()]
    if (out, err) != expected:
        fail(f'{label}: after signal {ending} at byte {sent} the standard streams hold '
             f'{(out, err)!r}, not {expected!r}')


def main():
    refcif, example = sys.argv[1], sys.argv[2]
    with open(example, 'rb') as file:
        text = file.read()
    points = stop_points(text, 5)
    with tempfile.TemporaryDirectory() as folder:
        case(refcif, folder, text, points, [], None)
        case(refcif, folder, text, points, [], signal.SIGINT)
        for ending in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            case(refcif, folder, text, points, ['-B'], ending)
        case(refcif, folder, text, points, ['-B'], None)
        for stopped, ending in enumerate((signal.SIGTERM, signal.SIGINT, signal.SIGHUP)):
            batch_case(refcif, folder, text, points[2], stopped, ending)
        warned = with_line_warnings(text)
        for ending in (signal.SIGINT, signal.SIGTERM):
            for one_file in (False, True):
                streams_case(refcif, folder, warned, stop_points(warned, 5), ending, one_file)
    print('ok')


if __name__ == '__main__':
    main()
