#!/usr/bin/env python3
"""Derives the expected volume bits of cell_volume_test.cpp, independently of the C++ code.

Each cosine is taken with mpmath at 60 digits from the exact double product angle * DEG_TO_RAD,
rounded to double and then to single; S, P and Q are rounded to single after every step; R, the
root and the last product are Python floats (double). For every row the script also evaluates
the two orders a slip could give (lengths multiplied c*b*a, the cosine terms summed gamma first)
and a plain double evaluation of the formula, and says which of them give other bits: a row
shows a rounding point only where they differ.

    tests/cell/derive_cell_volumes.py                      the rows of the test
    tests/cell/derive_cell_volumes.py 1 2 3 80 85 95 ...   the row for one cell (six numbers)

Needs python3-mpmath.
"""
import math
import struct
import sys
from fractions import Fraction

import mpmath

mpmath.mp.dps = 60

DEG_TO_RAD_BITS = 0x3C8EFA2E


def single(x):
    """x (a double) rounded to single precision, ties to even, as a double."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def single_from_text(text):
    """The single the program reads for a number text (decimal to double, then to single), and a
    check that a C++ literal `textf` (decimal straight to single) gives the same one."""
    value = single(float(text))
    exact = Fraction(text)
    below = struct.unpack('<f', struct.pack('<I', bits(value) - 1))[0] if value else 0.0
    above = struct.unpack('<f', struct.pack('<I', bits(value) + 1))[0] if value else 0.0
    assert abs(Fraction(value) - exact) <= abs(Fraction(below) - exact), text
    assert abs(Fraction(value) - exact) <= abs(Fraction(above) - exact), text
    return value


DEG_TO_RAD = struct.unpack('<f', struct.pack('<I', DEG_TO_RAD_BITS))[0]


def cosine(angle):
    if angle - 90.0 == 0.0:
        return 0.0
    radians = angle * DEG_TO_RAD  # exact in double: two single factors
    return single(float(mpmath.cos(mpmath.mpf(radians))))


def volume(cell, lengths_order=(0, 1, 2), cosines_order=(0, 1, 2)):
    """The volume with the rounding points of the program, or None when R is negative."""
    cosines = [cosine(angle) for angle in cell[3:]]
    s, p, q = -2.0, 2.0, 1.0
    for i in cosines_order:
        s = single(s + (1.0 - cosines[i] * cosines[i]))
        p = single(p * cosines[i])
    for i in lengths_order:
        q = single(q * cell[i])
    r = p + s
    if r < 0.0:
        return None
    return single(math.sqrt(r) * q)


def plain_double(cell):
    """The same formula and factor in double throughout, with no single-precision stores."""
    ca, cb, cg = (0.0 if angle == 90.0 else math.cos(angle * DEG_TO_RAD) for angle in cell[3:])
    r = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg
    return None if r < 0.0 else single(cell[0] * cell[1] * cell[2] * math.sqrt(r))


def shown(v):
    return '?' if v is None else f'0x{bits(v):08X}'


def row(texts, note=''):
    cell = [single_from_text(t) for t in texts]
    v = volume(cell)
    others = {
        'c*b*a': volume(cell, lengths_order=(2, 1, 0)),
        'gamma first': volume(cell, cosines_order=(2, 1, 0)),
        'plain double': plain_double(cell),
    }
    differ = [f'{name} {shown(o)}' for name, o in others.items() if shown(o) != shown(v)]
    fields = ', '.join((t + 'f') if ('.' in t or 'e' in t) else t for t in texts)
    default_note = ' '.join(texts)
    value = '?' if v is None else f'{v:.2f}'
    print(f'{{{{{fields}}}, {shown(v)}, "{note or default_note}: {value}"}},'
          f'  // {"; ".join(differ) if differ else "no order gives other bits"}')


ROWS = [
    (['10', '10', '10', '90', '90', '90'], 'cube'),
    (['3', '4', '5', '90', '90', '90'], ''),
    (['-2', '3', '4', '90', '90', '90'], 'one negative length'),
    (['-1', '-2', '3', '90', '90', '90'], 'two negative lengths'),
    (['5', '6', '7', '60', '60', '60'], ''),
    (['10', '10', '10', '120', '120', '120'], 'flat, but the factor leaves a volume'),
    (['5.6402', '5.6402', '5.6402', '90', '90', '90'], 'rock salt'),
    (['7.5', '8.25', '9.125', '81.5', '95.25', '103.75'], 'triclinic'),
    (['0', '5', '6', '70', '80', '100'], 'zero length'),
    (['1', '2', '3', '0', '0', '0'], 'R exactly 0'),
    # The product of the lengths rounds differently in the other order.
    (['109.0664', '36.628', '141.9548', '90', '90', '90'], 'orthorhombic, large'),
    # Flat: R is exactly 0 in this order, below 0 with gamma first.
    (['1', '1', '1', '20', '50', '70'], 'flat, R exactly 0'),
    # Large triclinic cells, and flat ones whose angles nearly add up to a plane.
    (['297.7644', '282.6834', '318.8201', '33.777', '69.271', '73.048'], 'large triclinic'),
    (['277.3460', '130.6681', '195.2289', '6.674', '53.716', '60.389'], 'large, nearly flat'),
    (['385.6733', '377.9520', '224.8540', '73.720', '74.164', '147.883'],
     'large, nearly flat, obtuse'),
    (['12.5', '13.75', '14.125', '100', '120', '139.99'], 'nearly flat: the angles nearly 360'),
]


def main(arguments):
    if arguments:
        if len(arguments) != 6:
            sys.exit('six numbers: a b c alpha beta gamma')
        row(arguments)
        return
    for texts, note in ROWS:
        row(texts, note)


if __name__ == '__main__':
    main(sys.argv[1:])
