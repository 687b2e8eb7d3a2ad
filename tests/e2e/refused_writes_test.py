#!/usr/bin/env python3
"""Every place a write can be refused, under a limit on the size of files (prlimit --fsize; the
program ignores SIGXFSZ, so the write fails with EFBIG), in the default mode and with -B, and
with -s: a record written at once, the collected room written when it is full, the room made for
atom rows, the collected records written before a report, at the end and when a unit is closed,
the table of -t. Each run must end with the one report of the refused write (report 38 and the
system's reason), stop converting there, write nothing after it, and leave in each file a prefix
of what the whole run writes, with the note that says where the conversion ended wherever the
.cif itself could still be written.

    refused_writes_test.py REFCIF
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

GOOD = (b'Good block\nNa Cl\n5.6402 5.6402 5.6402 90 90 90\nF m -3 m\n'
        b'Na1 4 a 0 0 0 1 0.01\nCl1 4 b 0.5 0.5 0.5 1 0.01\n\n')
TYPO = b'Typo\nNa Cl\n5.64 x 5.64 90 90 90\nF m -3 m\nNa1 4 a 0 0 0 1 0.01\n\n'
RANGE = b'Too large\nC\n1E39 1 1 90 90 90\nP 1\n\n'
# Blocks of long titles and one atom line: the collected room fills with records sent one by one.
TITLED = b''.join(b'Title %d %s\nNa Cl\n5.64 5.64 5.64 90 90 90\nP 1\nNa1 1 a 0 0 0 1 0.01\n\n'
                  % (i, b'x' * 1500) for i in range(1000))
# A block of many short plain rows: the collected room fills while room is made for rows.
ROWS = b'Many rows\nNa Cl\n5.6402 5.6402 5.6402 90 90 90\nF m -3 m\n' + \
    b''.join(b'Na%d 4 a 0 0 0 1 0.01\n' % i for i in range(40000)) + b'\n' + GOOD * 2
ECHO = b' Chemical formula::'
FATAL = 'refcif: severe (38): error during write, unit {unit}, file {path}'
TOO_LARGE = 'refcif: {path}: File too large'


def fail(what):
    print('FAIL: ' + what)
    sys.exit(1)


def run(refcif, folder, args, limit=None, env=None):
    command = [refcif, *args]
    if limit is not None:
        command = ['prlimit', f'--fsize={limit}', '--', *command]
    environment = {k: v for k, v in os.environ.items() if not k.startswith('FORT')}
    environment.update(env or {})
    done = subprocess.run(command, cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                          capture_output=True)
    return done.returncode, done.stdout, done.stderr.decode()


def read(path):
    with open(path, 'rb') as file:
        return file.read()


def files_of(folder):
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            found[os.path.relpath(path, folder)] = read(path)
    return found


NOTE = re.compile(rb'\r\n# refcif: the conversion ended here: [^\r\n]*\r\n\Z|'
                  rb'(?<=\n)# refcif: the conversion ended here: [^\r\n]*\r\n\Z')


def check(name, refcif, data, args, limit, reports, env=None, names=('x',), note=None,
          at_most_echoes=None, status=38):
    """One refused run against the whole one: `reports` the expected lines of the standard
    error ({dir} for the folder), `note` a .cif and a pattern for the note that must end it
    (None: no note anywhere), `at_most_echoes` the formula echoes that may reach the console
    before the run stops, `status` the exit status."""
    with tempfile.TemporaryDirectory() as folder:
        whole_folder = os.path.join(folder, 'whole')
        run_folder = os.path.join(folder, 'run')
        for target in (whole_folder, run_folder):
            os.mkdir(target)
            for base in names:
                os.makedirs(os.path.dirname(os.path.join(target, base + '.ref')), exist_ok=True)
                with open(os.path.join(target, base + '.ref'), 'wb') as file:
                    file.write(data)
        run(refcif, whole_folder, ['-y', *args, *names], env=env)
        got_status, stdout, stderr = run(refcif, run_folder, ['-y', *args, *names], limit, env)
        problems = []
        if got_status != status:
            problems.append(f'exit status {got_status}, not {status}')
        expected = ''.join(line.format(dir=run_folder) + '\n' for line in reports)
        if stderr != expected:
            problems.append(f'standard error:\n{stderr}instead of\n{expected}')
        if at_most_echoes is not None and stdout.count(ECHO) > at_most_echoes:
            problems.append(f'{stdout.count(ECHO)} formula echoes: the run went on converting')
        whole = files_of(whole_folder)
        for path, got in files_of(run_folder).items():
            if path.endswith('.ref'):
                continue
            if path not in whole:
                problems.append(f'{path} is written, and the whole run writes no such file')
                continue
            if path.endswith('.cif') and note is not None and path == note[0]:
                match = NOTE.search(got)
                if match is None or not re.search(note[1], match.group(0)):
                    problems.append(f'{path} does not end with the note {note[1]!r}: '
                                    f'{got[-160:]!r}')
                got = got[:match.start()] if match else got
            elif b'# refcif: the conversion ended here' in got:
                problems.append(f'{path} has a note: {got[-160:]!r}')
            if not whole[path].startswith(got):
                problems.append(f'{path} is not a prefix of what the whole run writes')
            if limit is not None and len(got) > limit:
                problems.append(f'{path} holds {len(got)} bytes, past the limit')
    for problem in problems:
        print(f'FAIL {name}: {problem}')
    if not problems:
        print(f'PASS {name}')
    return not problems


def cases(refcif):
    x_cif = FATAL.format(unit=27, path='{dir}/x.cif')
    x_large = TOO_LARGE.format(path='{dir}/x.cif')
    yield 'a record written at once', lambda: check(
        'a record written at once', refcif, GOOD * 3, [], 300, [x_cif, x_large])
    for paths in ('fast', 'plain'):
        env = {'REFCIF_PLAIN_PATHS': '1'} if paths == 'plain' else {}
        yield f'-B, the room written when full ({paths})', lambda env=env, paths=paths: check(
            f'-B, the room written when full ({paths})', refcif, TITLED, ['-B'], 600000,
            [x_cif, x_large], env, at_most_echoes=660)
        for extra in ([], ['-x']):
            label = f'-B, the room made for rows ({paths}{" -x" if extra else ""})'
            yield label, lambda env=env, extra=extra, label=label: check(
                label, refcif, ROWS, ['-B', *extra], 600000, [x_cif, x_large], env,
                at_most_echoes=1)
    yield '-B, the records collected before a report', lambda: check(
        '-B, the records collected before a report', refcif, GOOD * 400 + TYPO + GOOD, ['-B'],
        100000, [x_cif, x_large])
    yield '-B -k, the records collected before a report', lambda: check(
        '-B -k, the records collected before a report', refcif, GOOD * 400 + TYPO + GOOD,
        ['-B', '-k'], 100000, [x_cif, x_large])
    yield '-B, the records collected at the end', lambda: check(
        '-B, the records collected at the end', refcif, GOOD * 3, ['-B', '-q'], 700,
        [x_cif, x_large])
    # The reports of the refused blocks came before; nothing follows the refused write, not
    # the count of failed blocks.
    typo_report = ('refcif: severe (59): list-directed I/O syntax error, unit 25, file '
                   '{dir}/x.ref')
    typo_line = ("refcif: {dir}/x.ref:10:6: 'x' is not a number, in the cell numbers of block 2 "
                 '(data_new7000002, "Typo")')
    range_report = 'refcif: severe (64): input conversion error, unit 25, file {dir}/x.ref'
    range_line = ("refcif: {dir}/x.ref:16:1: '1E39' is beyond the single-precision range, in the "
                  'cell numbers of block 3 (data_new7000003, "Too large")')
    yield '-B -k, the records collected at the end', lambda: check(
        '-B -k, the records collected at the end', refcif, GOOD + TYPO + RANGE + GOOD * 3,
        ['-B', '-k', '-q'], 1200,
        [typo_report, typo_line, range_report, range_line, x_cif, x_large], status=59)
    for mode in ([], ['-B']):
        label = f'-s{" -B" if mode else ""}, a block file'
        block = '{dir}/x/000001-Good_block.cif'
        yield label, lambda mode=mode, label=label: check(
            label, refcif, GOOD * 3, ['-s', '-q', *mode], 300,
            [FATAL.format(unit=27, path=block), TOO_LARGE.format(path=block)])
    # The table's rows name the input as given: a long name makes them longer than the blocks'
    # CIF, so that the table reaches the limit first. The .cif gets the note, the console its
    # count, and the batch ends: the next NAME, which would write to the table too, is left.
    deep = '/'.join(letter * 200 for letter in 'defghijklmnopq')
    table = FATAL.format(unit=28, path='{dir}/t.tsv')
    ended = 'refcif: {dir}/' + deep + '/a.cif: the conversion ended after 2 complete blocks'
    for mode in ([], ['-B']):
        label = f'the table{" with -B" if mode else ""}'
        yield label, lambda mode=mode, label=label: check(
            label, refcif, GOOD * 3, ['-q', '-t', 't.tsv', *mode], 5000,
            [table, TOO_LARGE.format(path='{dir}/t.tsv'), ended],
            names=(deep + '/a', deep + '/b'),
            note=(deep + '/a.cif', rb'error during write, t\.tsv: File too large, after 2 '
                  rb'complete blocks\r\n$'))


def main():
    refcif = os.path.realpath(sys.argv[1])
    if shutil.which('prlimit') is None:
        print('no prlimit: skipped')
        sys.exit(77)
    results = [case() for _, case in cases(refcif)]
    sys.exit(0 if all(results) else 1)


if __name__ == '__main__':
    main()
