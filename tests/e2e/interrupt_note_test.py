#!/usr/bin/env python3
"""Where an interrupted run's note goes. A preloaded write() (signal_after_write.cpp) raises the
signal right after the k-th write to a .cif, for every k in turn, so that the interrupt comes
after every record the program writes, inside a title section, a loop's head, a text field, a
row written in pieces and the operations of -x too. Each time the .cif must be a prefix of the
whole run's, ended at a whole item, then the note with the count of complete blocks, and read
as CIF by gemmi and PyCifRW. With -B, an interrupt right after a write of the collected room
(which may end inside an item) leaves the same; after the last write of a run whose input has
been read to its end, the files are whole and have no note.

    interrupt_note_test.py REFCIF SIGNAL_AFTER_WRITE.so
"""
import os
import re
import signal
import subprocess
import sys
import tempfile

import CifFile
import gemmi

ROW = b'%s 4 a 0.125 0.25 0.375 1 0.01\n'
BLOCKS = [
    # A title of several lines of the title section, plain rows.
    b'A title long enough for three lines of its section: ' + b'x' * 150 + b'\nNa Cl\n'
    b'5.6402 5.6402 5.6402 90 90 90\nF m -3 m\n' + b''.join(ROW % b'Na%d' % i for i in range(3)),
    # A space group that only a text field can hold, a row of 300,000 bytes (sent in pieces) and a
    # row that needs mending.
    b';A title that begins with a semicolon\nSi O2\n4.9134 4.9134 5.4052 90 90 120\n'
    b"P 32' 2\" 1\nSi1 3 a 0.4697 0 0 1 0.01\nSi2 3 a 0.4697 0 0 1 0.01 " + b'y' * 300000 +
    b'\nO1\t6 c 0.4135\n',
    b'Last\nC\n3.567 3.567 3.567 90 90 90\nF d -3 m\nC1 8 a 0 0 0 1 0.01\n',
]
INPUT = b'\n\n'.join(BLOCKS) + b'\n'
# Many blocks, so that -B writes its collected room on the way, wherever the room ends.
LARGE = b'\n'.join(BLOCKS[0].replace(b'A title', b'T%d' % i) + b'\n' for i in range(2200))

NOTE = re.compile(rb'# refcif: the conversion ended here: interrupted \((SIG[A-Z]+)\), '
                  rb'after (\d+) complete blocks?\r\n\Z')


def fail(what):
    print('FAIL: ' + what)
    sys.exit(1)


def run(refcif, folder, args, env):
    return subprocess.run([refcif, '-y', '-q', *args, 'x'], cwd=folder, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode


def cif_files(folder, split):
    if not split:
        return [os.path.join(folder, 'x.cif')]
    names = sorted(os.listdir(os.path.join(folder, 'x')))
    return [os.path.join(folder, 'x', name) for name in names]


def readers_take(path, read_already):
    """Both readers read the file; each distinct text is read once."""
    with open(path, 'rb') as file:
        text = file.read()
    if text in read_already:
        return None
    read_already.add(text)
    try:
        gemmi.cif.read_file(path)
    except Exception as error:  # noqa: BLE001 - any refusal of the reader is the failure
        return f'gemmi: {error}'
    try:
        CifFile.ReadCif(path, grammar='1.1')
    except Exception as error:  # noqa: BLE001
        return f'PyCifRW: {type(error).__name__} {str(error)[:200]}'
    return None


def whole_blocks(whole, records):
    """How many blocks of the whole output stand in `records` to their last byte."""
    starts = [m.start() for m in re.finditer(rb'(?m)^data_', whole)] + [len(whole)]
    return sum(1 for end in starts[1:] if end <= len(records))


def check_interrupted(path, whole, ending, blocks_before=0):
    """The file of an interrupted run: a prefix of the whole run's, then the note, which counts
    the complete blocks of the run (with -s, `blocks_before` of them in files before this one)."""
    with open(path, 'rb') as file:
        text = file.read()
    match = NOTE.search(text)
    if match is None:
        return None, f'no note at the end: {text[-120:]!r}'
    records = text[:match.start()]
    if match.group(1).decode() != signal.Signals(ending).name:
        return None, f'the note names {match.group(1)!r}'
    if records.count(b'# refcif: the conversion ended here') or not whole.startswith(records):
        return None, f'not a prefix of the whole output before the note: {records[-120:]!r}'
    if records and not records.endswith(b'\r\n'):
        return None, f'the note inside a record: {records[-80:]!r}'
    last = records.rstrip(b'\r\n').rsplit(b'\r\n', 1)[-1]
    if last.startswith((b'loop_', b'_atom_site', b'_symmetry_equiv_pos_as_xyz', b'_publ')):
        return None, f'the note after the head of an item: {last!r}'
    complete, whole_now = int(match.group(2)), blocks_before + whole_blocks(whole, records)
    if complete not in (whole_now, whole_now - 1):
        return None, f'{complete} complete blocks said, {whole_now} whole in the file'
    return len(records), None


def every_write(refcif, preload, folder, args, ending, data):
    """The run interrupted after its k-th .cif write, for every k until one runs to its end."""
    split = '-s' in args
    with open(os.path.join(folder, 'x.ref'), 'wb') as file:
        file.write(data)
    env = {k: v for k, v in os.environ.items() if not k.startswith('FORT')}
    # Status 3: the mended row warns.
    if run(refcif, folder, args, env) not in (0, 3):
        fail(f'{args}: the whole run failed')
    wholes = []
    for path in cif_files(folder, split):
        with open(path, 'rb') as file:
            wholes.append(file.read())
    env['LD_PRELOAD'] = preload
    env['REFCIF_SIGNAL'] = str(int(ending))
    # A sanitizer build's runtime must come first; the preload takes none of its own.
    env['ASAN_OPTIONS'] = ':'.join(filter(None, [env.get('ASAN_OPTIONS'),
                                                 'verify_asan_link_order=0']))
    read_already, before, k = set(), (0, 0), 0
    while True:
        k += 1
        env['REFCIF_SIGNAL_AFTER'] = str(k)
        status = run(refcif, folder, args, env)
        if status in (0, 3):
            return k - 1
        if status != -ending:
            fail(f'{args}: after write {k} the run ends with {status}, not the signal')
        paths = cif_files(folder, split)
        # With -s the note goes in the file of the block being written, the last one.
        for path, whole in zip(paths[:-1], wholes):
            with open(path, 'rb') as file:
                if file.read() != whole:
                    fail(f'{args}: after write {k} the whole block file {path} changed')
        kept, problem = check_interrupted(paths[-1], wholes[len(paths) - 1], ending,
                                          len(paths) - 1)
        if problem is None:
            problem = readers_take(paths[-1], read_already)
        if problem is not None:
            fail(f'{args}: after write {k}: {problem}')
        position = (len(paths), kept)
        if position < before:
            fail(f'{args}: after write {k} the note stands before where it stood a write earlier')
        before = position


def buffered(refcif, preload, folder, data, after, expect_note):
    """-B, interrupted right after its `after`-th write of the collected room."""
    with open(os.path.join(folder, 'x.ref'), 'wb') as file:
        file.write(data)
    env = {k: v for k, v in os.environ.items() if not k.startswith('FORT')}
    run(refcif, folder, [], env)
    with open(os.path.join(folder, 'x.cif'), 'rb') as file:
        whole = file.read()
    env.update(LD_PRELOAD=preload, REFCIF_SIGNAL=str(int(signal.SIGTERM)),
               REFCIF_SIGNAL_AFTER=str(after),
               ASAN_OPTIONS=':'.join(filter(None, [env.get('ASAN_OPTIONS'),
                                                   'verify_asan_link_order=0'])))
    status = run(refcif, folder, ['-B'], env)
    if status != -signal.SIGTERM:
        fail(f'-B, write {after}: the run ends with {status}, not the signal')
    path = os.path.join(folder, 'x.cif')
    if not expect_note:
        with open(path, 'rb') as file:
            if file.read() != whole:
                fail(f'-B, write {after}: the files of a run that read its input to the end '
                     f'are not whole')
        return
    kept, problem = check_interrupted(path, whole, signal.SIGTERM)
    if problem is None:
        problem = readers_take(path, set())
    if problem is not None:
        fail(f'-B, write {after}: {problem}')


def main():
    refcif, preload = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    for args, ending in (([], signal.SIGTERM), (['-x'], signal.SIGINT), (['-s'], signal.SIGHUP)):
        with tempfile.TemporaryDirectory() as folder:
            writes = every_write(refcif, preload, folder, args, ending, INPUT)
            print(f'ok {" ".join(args) or "default"}: interrupted after each of {writes} writes')
    with tempfile.TemporaryDirectory() as folder:
        buffered(refcif, preload, folder, LARGE, 1, True)
        buffered(refcif, preload, folder, INPUT, 1, False)
    print('ok -B')


if __name__ == '__main__':
    main()
