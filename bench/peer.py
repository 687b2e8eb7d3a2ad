#!/usr/bin/env python3
"""A peer of `refcif -y -q NAME`, written the way a user might write it: reads NAME.ref and writes
NAME.cif and NAME.err with the same records, through Python's buffered files. It knows only what
the benchmark's inputs hold (formulas of plain element fields and groups, six cell numbers
separated by blanks, atom lines of at most 80 characters); run.sh checks its files against
refcif's byte for byte.

    peer.py NAME
"""
import math
import re
import struct
import sys

ELEMENTS = ('AC AG AL AM AR AS AT AU B BA BE BI BK BR C CA CD CE CF CL CM CO CR CS CU D DY ER ES '
            'EU F FE FM FR GA GD GE H HE HF HG HO I IN IR K KR KU LA LI LU LW MD MG MN MO N NA NB '
            'ND NE NI NO NP O OS P PA PB PD PM PO PR PT PU RA RB RE RH RN RU S SB SC SE SI SM SN '
            'SR T TA TB TC TE TH TI TL TM U V W XE Y YB ZN ZR').split()
LEADING = ['C', 'H', 'O', 'N', 'S', 'P']
LOOP = [b'loop_', b'_atom_site_label', b'_atom_site_symmetry_multiplicity',
        b'_atom_site_Wyckoff_symbol', b'_atom_site_fract_x', b'_atom_site_fract_y',
        b'_atom_site_fract_z', b'_atom_site_occupancy', b'_atom_site_Uiso_or_Biso']
DEG_TO_RAD = struct.unpack('<f', bytes.fromhex('2efa8e3c'))[0]
FIELD = re.compile(rb'([A-Za-z]{1,2})([0-9.]*)$')


def single(x):
    """x rounded to single precision, as the program stores its numbers."""
    return struct.unpack('f', struct.pack('f', x))[0]


def fixed(value, width, decimals):
    """A Fortran Fw.d field: right-justified, no minus sign for a value that rounds to zero."""
    text = '%.*f' % (decimals, value)
    if float(text) == 0:
        text = text.lstrip('-')
    return (text if len(text) <= width else '*' * width).rjust(width).encode()


def quoted(tag, value):
    """A tag and its value in apostrophes on one line, however long."""
    return tag + b" '" + value.rstrip(b' ') + b"'"


def ten_power(k):
    """10^k as the program works it out: squarings of 10, or of 0.1 in single precision."""
    base, exponent, result = (10.0 if k > 0 else single(0.1)), abs(k), 1.0
    while exponent:
        if exponent & 1:
            result *= base
        exponent >>= 1
        if exponent:
            base *= base
    return result


def count(text):
    """A formula's number read right to left, as the program reads it, rounded at each step."""
    if not text:
        return 1.0
    value, read, through_point = 0.0, 0, 0
    for c in reversed(text):
        if c == ord('.'):
            value = single(value * ten_power(-read))
            through_point = read + 1
        else:
            value = single(ten_power(read - through_point) * (c - ord('0')) + value)
        read += 1
    return value


def normalised(formula):
    """Blanks around the text gone, a run of blanks one blank, none before a count."""
    return re.sub(rb' (?=[0-9.])', b'', re.sub(rb' +', b' ', formula.strip(b' ')))


def parse_formula(text):
    """The elements and counts of a formula, C H O N S P first, then by symbol; None when it is
    not made of element fields and groups '(H2 O)2'. Read from the right, as a group's
    multiplier comes before its elements."""
    counts, multipliers = {}, []
    for field in reversed(text.split(b' ')):
        while (group := re.match(rb'(.*)\)([0-9.]*)$', field)) is not None:
            multipliers.append(count(group.group(2)))
            field = group.group(1)
        opened = len(field) - len(field.lstrip(b'('))
        match = FIELD.match(field[opened:])
        if match is None or match.group(1).upper().decode() not in ELEMENTS:
            return None
        symbol = match.group(1).upper().decode()
        product = count(match.group(2))
        for multiplier in multipliers:
            product *= multiplier
        counts[symbol] = single(counts.get(symbol, 0.0) + product)
        del multipliers[len(multipliers) - opened:]
    order = [e for e in LEADING if e in counts] + sorted(e for e in counts if e not in LEADING)
    return [(e[0] + e[1:].lower(), counts[e]) for e in order]


def cell_volume(a, b, c, alpha, beta, gamma):
    s, p, q = -2.0, 2.0, 1.0
    for length, angle in ((a, alpha), (b, beta), (c, gamma)):
        cosine = 0.0 if angle == 90.0 else single(math.cos(angle * DEG_TO_RAD))
        s = single(s + (1.0 - cosine * cosine))
        p = single(p * cosine)
        q = single(q * length)
    return single(math.sqrt(p + s) * q)


def convert(name):
    with open(name + '.ref', 'rb') as ref, open(name + '.cif', 'wb') as cif, \
            open(name + '.err', 'wb') as err:
        lines = (line.rstrip(b'\n').rstrip(b'\r') for line in ref)
        put = lambda record: cif.write(record + b'\r\n')
        number = 7000000
        while True:
            number += 1
            put(b'data_new%7d' % number)
            title = next(lines, None)
            if title is not None and not title[:2000].strip(b' '):
                title = next(lines, None)
            if title is None:
                return
            title = title[:2000].rstrip(b' ') or b'unknown'
            put(b'_publ_section_title')
            put(b';')
            for start in range(0, len(title), 80):
                line = title[start:start + 80]
                put(b' ' + line if line.startswith(b';') else line)  # ';' would end the field
            put(b';')
            formula = normalised(next(lines)[:80])
            entries = parse_formula(formula)
            if entries:
                err.write(b' Chemical formula::\r\n' + b' '.join(
                    b'%-2s %s' % (e.encode(), fixed(n, 6, 2)) for e, n in entries[:24]) + b'\r\n')
            put(quoted(b'_chemical_formula_sum  ', formula))
            cell = []
            while len(cell) < 6:
                cell += [single(float(word)) for word in next(lines).split()][:6 - len(cell)]
            for tag, value in zip((b'a', b'b', b'c'), cell[:3]):
                put(b'_cell_length_' + tag + b'       ' + fixed(value, 9, 4))
            for tag, value in zip((b'alpha', b'beta ', b'gamma'), cell[3:]):
                put(b'_cell_angle_' + tag + b'    ' + fixed(value, 7, 3))
            put(b'_cell_volume     ' + fixed(cell_volume(*cell), 12, 2))
            put(quoted(b'_symmetry_space_group_name_H-M  ', next(lines)[:80]))
            for record in LOOP:
                put(record)
            for line in lines:
                if not line[:80].strip(b' '):
                    break
                put(line[:80].ljust(80))
            else:
                return


if __name__ == '__main__':
    convert(sys.argv[1])
