#!/usr/bin/env python3
"""Derives the ASCII letters that the split file names give each Latin-1 and Latin Extended-A
letter (U+00C0 to U+017F), from Python's Unicode database, independently of the C++ table:

  - a letter with a compatibility decomposition gives the ASCII letters of it: the base letter
    of an accented one (U+00C5 A ring: A), both of a ligature with one (U+0133 ij: ij);
  - a letter without one (a stroke, a ligature, a letter of its own) gives the letter its
    Unicode name is written with, "LATIN CAPITAL LETTER D WITH STROKE": D, "LATIN SMALL
    LIGATURE OE": oe, in the case of its name;
  - the five letters whose names name no Latin letter get the spelling German, Icelandic and
    Sami texts give them: sharp s ss, thorn th, eth d, eng n, kra k;
  - what is no letter (U+00D7 times, U+00F7 division) gives nothing.

    tests/records/derive_latin_letters.py              the table, as src/records/latin_letters.cpp
                                                       holds it
    tests/records/derive_latin_letters.py --check F    compare with the table in the file F, blanks
                                                       aside
"""
import re
import sys
import unicodedata

FIRST, LAST = 0xC0, 0x17F
OWN = {'SHARP S': 'ss', 'THORN': 'th', 'ETH': 'd', 'ENG': 'n', 'KRA': 'k'}


def folded(code_point):
    char = chr(code_point)
    if not unicodedata.category(char).startswith('L'):
        return ''
    letters = ''.join(c for c in unicodedata.normalize('NFKD', char) if c.isascii() and c.isalpha())
    if letters:
        return letters
    name = unicodedata.name(char)
    match = re.fullmatch(r'LATIN (CAPITAL|SMALL) (?:LETTER|LIGATURE) (.+?)(?: WITH .*)?', name)
    if not match:
        raise SystemExit(f'no rule for U+{code_point:04X} {name}')
    capital, what = match.group(1) == 'CAPITAL', match.group(2)
    what = OWN.get(what, what.replace('DOTLESS ', ''))
    if not re.fullmatch(r'[A-Za-z]+', what):
        raise SystemExit(f'no rule for U+{code_point:04X} {name}')
    return what.upper() if capital else what.lower()


def table_lines():
    """The rows of the table, eight entries a row, each row ending with its first code point."""
    lines = []
    for row in range(FIRST, LAST + 1, 8):
        entries = ', '.join(f'"{folded(c)}"' for c in range(row, min(row + 8, LAST + 1)))
        lines.append(f'    {entries},  // U+{row:04X}')
    return lines


def main():
    lines = table_lines()
    if len(sys.argv) == 3 and sys.argv[1] == '--check':
        with open(sys.argv[2], encoding='utf-8') as f:
            source = f.read()
        body = re.search(r'FOLDED\[[^]]*\] = \{\n(.*?)\n\};', source, re.S)
        if body is None:
            print(f'FAIL no table FOLDED in {sys.argv[2]}')
            sys.exit(1)
        # Blanks aside: clang-format aligns the columns of the table.
        held = [re.sub(r'\s+', ' ', line.strip()) for line in body.group(1).split('\n')]
        lines = [re.sub(r'\s+', ' ', line.strip()) for line in lines]
        if held != lines:
            for want, got in zip(lines, held):
                if want != got:
                    print(f'FAIL\n  derived {want}\n  held    {got}')
            if len(held) != len(lines):
                print(f'FAIL {len(held)} rows, not {len(lines)}')
            sys.exit(1)
        print('PASS the table of Latin letters is the derived one')
        return
    print('\n'.join(lines))


if __name__ == '__main__':
    main()
