#!/usr/bin/env python3
"""Derives the exact decimal digits that output_editing_test.cpp expects, independently of the
C++ editor: the exact value of each single-precision number the tests use, and that value
rounded half to even to the decimals of its field, by Python's decimal module.

    tests/records/derive_decimal_digits.py                 the values of the test
    tests/records/derive_decimal_digits.py 0.045 2 ...     a number text (read as single) and its
                                                           decimals, in pairs
"""
import decimal
import struct
import sys
from fractions import Fraction

decimal.getcontext().prec = 400


def from_bits(pattern):
    return struct.unpack('<f', struct.pack('<I', pattern))[0]


def single(text):
    return struct.unpack('<f', struct.pack('<f', float(text)))[0]


def exact(value):
    """The exact decimal expansion of a float: every binary fraction has a finite one."""
    f = Fraction(value)
    return decimal.Decimal(f.numerator) / decimal.Decimal(f.denominator)


def rounded(value, decimals):
    return exact(value).quantize(decimal.Decimal(1).scaleb(-decimals),
                                 rounding=decimal.ROUND_HALF_EVEN)


VALUES = [
    # (what the test calls it, the float, the decimals of its field)
    ('BELOW_TEN_THOUSAND 0x461C3FFF', from_bits(0x461C3FFF), 4),
    ('9999.99995f (rounds to 10000)', single('9999.99995'), 4),
    ('0.045f, above the tie', single('0.045'), 2),
    ('1.005f, below the tie', single('1.005'), 2),
    ('999.994f', single('999.994'), 2),
    ('999.995f', single('999.995'), 2),
    ('999.996f', single('999.996'), 2),
    ('0.015625 (2^-6), a tie', 0.015625, 5),
    ('FLT_MAX', from_bits(0x7F7FFFFF), 0),
    ('-FLT_MAX', -from_bits(0x7F7FFFFF), 2),
    ('LARGEST_DENORMAL 0x007FFFFF', from_bits(0x007FFFFF), 2),
    ('SMALLEST_DENORMAL 2^-149', from_bits(0x00000001), 45),
    ('SMALLEST_DENORMAL 2^-149', from_bits(0x00000001), 44),
    ('SMALLEST_DENORMAL 2^-149', from_bits(0x00000001), 149),
]


def show(name, value, decimals):
    print(f'{name}:')
    print(f'  exact    {exact(value):f}')
    print(f'  F.{decimals:<6} {rounded(value, decimals):f}')


def main(arguments):
    if arguments:
        if len(arguments) % 2:
            sys.exit('pairs of a number and its decimals')
        for text, decimals in zip(arguments[::2], arguments[1::2]):
            show(text, single(text), int(decimals))
        return
    for name, value, decimals in VALUES:
        show(name, value, decimals)


if __name__ == '__main__':
    main(sys.argv[1:])
