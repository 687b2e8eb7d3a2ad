#!/usr/bin/env python3
"""The table of blocks (-t FILE): read back with the csv module as a spreadsheet would, one row
per block of each NAME in order, every column checked; and the .cif, .err and reports of a run
with the table are those of the run without it.

    block_table_test.py REFCIF
"""
import csv
import os
import subprocess
import sys
import tempfile

HEADER = ['position', 'title_line', 'block', 'title', 'formula', 'formula_parsed', 'a', 'b', 'c',
          'alpha', 'beta', 'gamma', 'volume', 'space_group', 'setting', 'setting_number', 'z',
          'sites_formula', 'atom_lines', 'warnings', 'status', 'reason', 'input']

LONG_TITLE = 'é' * 250
BLOCKS = [
    # (input lines of the block, the row expected from 'title' to 'reason', with -x); the count
    # of warnings is that of the lines on the error stream for the block, the one about
    # Windows-1252 at the end of the run too.
    (['Tab\there', 'Na Cl', '5.64 5.64 5.64 90 90 90', 'F m -3 m', 'Na1 4 a 0 0 0 1 0.01',
      'Cl1 4 b 0.5 0.5 0.5 1 0.01'],
     ['Tab here', 'Na Cl', 'Cl 1.00 Na 1.00', '5.6400', '5.6400', '5.6400', '90.000', '90.000',
      '90.000', '179.41', 'F m -3 m', 'F m -3 m', '225', '4', 'Na4 Cl4', '2', '0', 'converted',
      '']),
    (['No volume', 'C', '1 1 1 30 60 90', 'P 1'],
     ['No volume', 'C', 'C 1.00', '1.0000', '1.0000', '1.0000', '30.000', '60.000', '90.000',
      '?', 'P 1', 'P 1', '1', '', '', '0', '2', 'no real volume', '']),
    (['Typo', 'C', '4 4 4.l23 90 90 90', 'P 1', 'C1 1 a 0 0 0 1 0.01'],
     ['Typo', 'C', 'C 1.00', '', '', '', '', '', '', '', '', '', '', '', '', '0', '0', 'refused',
      "x.ref:15:5: '4.l23' is not a number"]),
    ([LONG_TITLE, 'Na2Cl', '5 5 5 90 90 90', 'P\t-1', 'O1 2 i 0.25 0.25', 'O2 1 a 0 0 0 1 0.01'],
     [LONG_TITLE[:200], 'Na2Cl', 'not parsed', '5.0000', '5.0000', '5.0000', '90.000', '90.000',
      '90.000', '125.00', 'P -1', 'P -1', '2', '', '', '2', '2', 'with warnings', '']),
    # The last block ends with the file, without a blank line.
    (['Caf\xe9 in Windows-1252', 'Si O2', '4.9 4.9 5.4 90 90 120', 'P 32 2 1',
      'Si1 6 c 0.47 0.1 0.333 1 0.01', 'O1 6 c 0.41 0.27 0.22 1 0.01',
      'O2 6 c 0.41 0.27 0.55 1 0.01'],
     ['Café in Windows-1252', 'Si O2', 'O 2.00 Si 1.00', '4.9000', '4.9000', '5.4000', '90.000',
      '90.000', '120.000', '112.28', 'P 32 2 1', 'P 32 2 1', '154', '6', 'Si6 O12', '3', '1',
      'with warnings', '']),
]


def ref_file():
    blocks = ['\n'.join(lines) + '\n' for lines, _ in BLOCKS]
    # The last title in Windows-1252, the rest in UTF-8.
    return '\n'.join(blocks).rstrip('\n').encode('utf-8').replace('Café'.encode('utf-8'),
                                                                  b'Caf\xe9')


def run(refcif, directory, args):
    result = subprocess.run([refcif] + args, cwd=directory, capture_output=True,
                            stdin=subprocess.DEVNULL)
    files = {}
    for name in sorted(os.listdir(directory)):
        if name.endswith(('.cif', '.err')):
            with open(os.path.join(directory, name), 'rb') as f:
                files[name] = f.read()
    return result.returncode, result.stdout, result.stderr, files


def main():
    refcif = os.path.realpath(sys.argv[1])
    problems = []
    with tempfile.TemporaryDirectory(prefix='refcif-table.') as directory:
        data = ref_file()
        for name in ('x.ref', 'y.ref'):
            with open(os.path.join(directory, name), 'wb') as f:
                f.write(data if name == 'x.ref' else b'Second\nNa\n3 3 3 90 90 90\nI m -3 m\n')
        plain = run(refcif, directory, ['-ykx', 'x', 'y'])
        tabled = run(refcif, directory, ['-ykx', '--table=blocks.tsv', 'x', 'y'])
        if plain != tabled:
            problems.append('the run with the table differs from the run without it')
        with open(os.path.join(directory, 'blocks.tsv'), 'rb') as f:
            raw = f.read()
        if b'\r' in raw or not raw.endswith(b'\n'):
            problems.append('the table is not made of LF-ended lines')
        with open(os.path.join(directory, 'blocks.tsv'), newline='', encoding='utf-8') as f:
            rows = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
        if rows[0] != HEADER:
            problems.append(f'header {rows[0]}')
        expected = []
        line = 1
        for position, (lines, columns) in enumerate(BLOCKS, 1):
            expected.append([str(position), str(line), f'data_new{7000000 + position}'] + columns +
                            ['x.ref'])
            line += len(lines) + 1
        expected.append(['1', '1', 'data_new7000001', 'Second', 'Na', 'Na 1.00', '3.0000',
                         '3.0000', '3.0000', '90.000', '90.000', '90.000', '27.00', 'I m -3 m',
                         'I m -3 m', '229', '', '', '0', '1', 'with warnings', '', 'y.ref'])
        for number, (got, want) in enumerate(zip(rows[1:], expected), 1):
            for column, (g, w) in enumerate(zip(got, want)):
                if g != w:
                    problems.append(f'row {number}, {HEADER[column]}: {g!r}, not {w!r}')
            if len(got) != len(HEADER):
                problems.append(f'row {number} has {len(got)} columns')
        if len(rows) != len(expected) + 1:
            problems.append(f'{len(rows) - 1} rows, not {len(expected)}')

        # With -s a last column names each block's file, none for the refused block.
        subprocess.run([refcif, '-ykxs', '--table=split.tsv', 'x'], cwd=directory,
                       capture_output=True, stdin=subprocess.DEVNULL)
        with open(os.path.join(directory, 'split.tsv'), newline='', encoding='utf-8') as f:
            split_rows = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
        if split_rows[0] != HEADER + ['file']:
            problems.append(f'header with -s {split_rows[0]}')
        block_files = sorted(os.listdir(os.path.join(directory, 'x')))
        named = [row[-1] for row in split_rows[1:]]
        converted = named[:2] + named[3:]
        if named[2] != '' or sorted(f'x/{name}' for name in block_files) != sorted(converted):
            problems.append(f'files named {named}, in the folder {block_files}')
        if [row[:-1] for row in split_rows[1:]] != rows[1:len(BLOCKS) + 1]:
            problems.append('the rows with -s differ from those without it but for the file')

        # A table that cannot be opened: its report, and no NAME converted.
        os.mkdir(os.path.join(directory, 'folder.tsv'))
        os.remove(os.path.join(directory, 'x.cif'))
        status, _, errors, _ = run(refcif, directory, ['-y', '-t', 'folder.tsv', 'x'])
        if status != 30 or b'unit 28' not in errors:
            problems.append(f'table not opened: status {status}, {errors!r}')
        if os.path.exists(os.path.join(directory, 'x.cif')):
            problems.append('converted although the table could not be opened')
    for problem in problems:
        print('FAIL', problem)
    if not problems:
        print('PASS the table of blocks')
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main()
