#!/usr/bin/python3
"""Writes multiple-REF files that hold what inputs from other programs and older Windows machines
hold, in random blocks from a seed: atom lines with too few or too many fields, lines that begin
a CIF comment or text field, fields that CIF reads as quotes, tags, reserved words or brackets,
missing blank lines between blocks, separators of tabs, Windows-1252 text, control characters,
long lines and a byte-order mark, alone and mixed.

  generate_hostile.py [--seed N] [--blocks B] [--files F] [--without KIND,...] OUT_DIR

Writes OUT_DIR/hostile_01.ref ... and prints how often each kind was written; --without leaves
kinds out. The same seed gives
the same bytes. Every file reads to its end as whole blocks, so a conversion never stops early:
hostile text stays out of the cell lines, and a blank title has the two blank lines before it
that keep the next lines in place.
"""

import argparse
import random
import sys
from collections import Counter
from pathlib import Path

# Each kind, and where it goes.
KINDS = {
    "fields_seven": "an atom line without its displacement value",
    "fields_few": "an atom line of one to six fields",
    "fields_extra": "an atom line of nine to twelve fields",
    "starts_hash": "an atom line beginning with #",
    "starts_semicolon": "an atom line beginning with ;",
    "field_reserved_char": "a field beginning with ' \" _ $ [ ] or {",
    "field_reserved_word": "a field that is or begins with data_ loop_ save_ global_ stop_",
    "atom_long": "an atom line longer than 80 characters",
    "atom_tabs": "an atom line with tabs between its fields",
    "atom_control": "a control character in an atom line",
    "atom_windows_1252": "an atom label in Windows-1252",
    "atom_utf8": "an atom label in UTF-8 beyond ASCII",
    "title_windows_1252": "a title in Windows-1252",
    "title_utf8": "a title in UTF-8 beyond ASCII",
    "title_control": "a control character in a title",
    "title_long": "a title longer than 2000 bytes",
    "title_blank": "a blank title, two blank lines before it",
    "title_semicolon": "a title beginning with ;",
    "formula_windows_1252": "a formula line in Windows-1252",
    "formula_control": "a control character in a formula line",
    "space_group_windows_1252": "a space-group line in Windows-1252",
    "space_group_control": "a control character in a space-group line",
    "space_group_quotes": "a space group holding an apostrophe or a double quote before a blank",
    "line_past_80": "a formula or space-group line past 80 bytes, a character across the cut",
    "no_atoms": "a block without atom lines",
    "separator_missing": "no blank line after a block: the next block's lines are atom lines",
    "separator_tabs": "a separator line of tabs, or of blanks and tabs",
    "separator_two": "two blank lines after a block",
    "byte_order_mark": "a UTF-8 byte-order mark at the start of the file",
}

ASCII_TITLES = [
    "Halite NaCl, rock salt structure", "Caesium chloride CsCl, B2", "Diamond C, origin choice 1",
    "Rutile TiO2, tetragonal", "Alpha-quartz SiO2 at room temperature", "Forsterite Mg2SiO4",
    "Calcite CaCO3, hexagonal setting", "'Quoted' title with \"both\" kinds",
]
WIDE_TITLES = [
    "Åkermanite Ca2MgSi2O7", "Wüstite Fe0.95O", "α-quartz at 25 °C", "β-cristobalite, 1743 °C",
    "Ångström-scale distortions in Bi₂Se₃", "Pérovskite CaTiO₃ — orthorhombic",
    "Søren’s “garnet” ±0.5 %", "Straße des Zinks: Zn",
]
# Titles whose every character Windows-1252 has.
WINDOWS_TITLES = [
    "Åkermanite Ca2MgSi2O7", "Wüstite Fe0.95O", "Søren’s “garnet” ±0.5 %",
    "Pérovskite CaTiO3 – orthorhombic", "Straße des Zinks: Zn", "Prix: 5 € • Ølstykke",
    "Œuvre complète, µ = 3.2 mm⁻¹".replace("⁻¹", "-1"), "Ÿ and ž and š",
]
FORMULAS = ["Na Cl", "Cs Cl", "C", "Ti O2", "Si O2", "Mg2 Si O4", "Ca C O3", "Ca2 Mg Si2 O7",
            "Fe0.95 O", "C6 H12 O6", "Al2 (Si O4)3"]
WINDOWS_FORMULAS = ["Ca2 Mg Si2 O7 ±", "Fe0.95 O µ", "Åk Ca2", "Si O2 – quartz"]
SPACE_GROUPS = ["F m -3 m", "P m -3 m", "F d -3 m", "P 42/m n m", "P 31 2 1", "P b n m",
                "R -3 c", "P 21/c", "I 41/a m d", "P -4 21 m"]
WINDOWS_SPACE_GROUPS = ["P 6₃/m".replace("₃", "3") + " –", "R -3 c µ", "Fd-3m ±", "Ø P 1"]
QUOTED_SPACE_GROUPS = ["P 21/c' x", "P 1 \"a\" b", "' \" P 1", "'P 1'"]
ELEMENTS = ["Na", "Cl", "Si", "O", "Ca", "Mg", "Fe", "Ti", "C", "H", "Al", "Zn", "Bi", "Se"]
WIDE_LABELS = ["Å1", "Ø2", "Ü3", "É4", "Ñ5", "µ6", "Œ7", "Š8"]
CONTROLS = ["\r", "\x0c", "\x00", "\x1b", "\x7f", "\x0b", "\x07", "\x01", "\x1f"]
RESERVED_CHARS = ["'", '"', "_", "$", "[", "]", "{"]
RESERVED_WORDS = ["data_x", "DATA_", "loop_", "Loop_1", "save_", "save_frame", "global_",
                  "GLOBAL_z", "stop_", "Stop_2"]
BLANKS = ["", " ", "   ", "\t", "\t\t", " \t ", "\t  \t"]


class BlockWriter:
    def __init__(self, rng, without=()):
        self.rng = rng
        self.without = set(without)
        self.kinds = Counter()

    def chance(self, kind, probability):
        # The draw is made even for a kind left out, so the other kinds fall where they did.
        if self.rng.random() < probability and kind not in self.without:
            self.kinds[kind] += 1
            return True
        return False

    def control_in(self, text):
        """The text with one control character inside it, never at either end."""
        position = self.rng.randrange(1, len(text)) if len(text) > 1 else 1
        return text[:position] + self.rng.choice(CONTROLS) + text[position:]

    def number(self, low, high, decimals):
        return f"{self.rng.uniform(low, high):.{decimals}f}"

    def cell_lines(self):
        lengths = [self.number(3, 20, self.rng.choice([3, 4, 5])) for _ in range(3)]
        if self.rng.random() < 0.5:
            angles = ["90", "90", self.rng.choice(["90", "120"])]
        else:
            angles = [self.number(80, 100, 2), self.number(85, 95, 2), self.number(80, 100, 2)]
        values = lengths + angles
        if self.rng.random() < 0.2:
            return [" ".join(values[:3]).encode(), " ".join(values[3:]).encode()]
        separator = self.rng.choice([" ", "  ", "\t", ", "])
        return [separator.join(values).encode()]

    def atom_fields(self, index):
        element = self.rng.choice(ELEMENTS)
        return [f"{element}{index}", str(self.rng.choice([1, 2, 4, 8, 16])),
                self.rng.choice("abcdefgh"),
                *(self.number(0, 1, self.rng.choice([1, 4, 5, 6])) for _ in range(3)),
                self.rng.choice(["1", "0.5", "1.000000"]), self.number(0.001, 0.05, 4)]

    def atom_line(self, index):
        fields = self.atom_fields(index)
        encoding = "utf-8"
        if self.chance("fields_seven", 0.06):
            fields = fields[:7]
        elif self.chance("fields_few", 0.03):
            fields = fields[:self.rng.randint(1, 6)]
        elif self.chance("fields_extra", 0.04):
            fields += [self.number(0, 1, 3) for _ in range(self.rng.randint(1, 4))]
        if self.chance("field_reserved_char", 0.04):
            k = self.rng.randrange(len(fields))
            fields[k] = self.rng.choice(RESERVED_CHARS) + fields[k]
        if self.chance("field_reserved_word", 0.03):
            fields[self.rng.randrange(len(fields))] = self.rng.choice(RESERVED_WORDS)
        if self.chance("atom_windows_1252", 0.03):
            fields[0] = self.rng.choice(WIDE_LABELS)
            encoding = "cp1252"
        elif self.chance("atom_utf8", 0.03):
            fields[0] = self.rng.choice(WIDE_LABELS)
        separators = [" "] * (len(fields) - 1)
        if self.chance("atom_tabs", 0.04):
            separators = [self.rng.choice(["\t", " \t", "\t\t"]) for _ in separators]
        if self.chance("atom_long", 0.05):
            # Values with many digits, or wide gaps: the line passes column 80 mid-field.
            if self.rng.random() < 0.5:
                fields = [f + "0" * self.rng.randint(4, 12) if "." in f else f for f in fields]
            separators = [s * self.rng.randint(1, 12) for s in separators]
        line = fields[0] + "".join(s + f for s, f in zip(separators, fields[1:]))
        if self.chance("starts_hash", 0.03):
            line = "#" + line
        elif self.chance("starts_semicolon", 0.03):
            line = ";" + line
        if self.rng.random() < 0.05:
            line = " " * self.rng.randint(1, 3) + line
        if self.chance("atom_control", 0.03):
            line = self.control_in(line)
        return line.encode(encoding)

    def title_line(self):
        encoding = "utf-8"
        if self.chance("title_windows_1252", 0.08):
            title = self.rng.choice(WINDOWS_TITLES)
            encoding = "cp1252"
        elif self.chance("title_utf8", 0.1):
            title = self.rng.choice(WIDE_TITLES)
        else:
            title = self.rng.choice(ASCII_TITLES)
        if self.chance("title_semicolon", 0.03):
            title = ";" + title
        if self.chance("title_control", 0.04):
            title = self.control_in(title)
        if self.chance("title_long", 0.02):
            # Past the 2000-byte cut, sometimes with a two-byte character across it.
            filler = "Ångström " if self.rng.random() < 0.5 else "long title "
            title = (title + " " + filler * 250)[:self.rng.randint(1990, 2300)]
        return title.encode(encoding)

    def block(self, number, blank_title):
        """The lines of one block; blank_title when it may have a blank title."""
        lines = []
        if blank_title and self.chance("title_blank", 0.3):
            lines.append(self.rng.choice(BLANKS).encode())
        else:
            lines.append(self.title_line())
        if self.chance("line_past_80", 0.03):
            # 79 bytes, then a character of two bytes in UTF-8 or one in Windows-1252.
            encoding = self.rng.choice(["utf-8", "cp1252"])
            padding = " " * (79 - len(FORMULAS[0]))
            lines.append((FORMULAS[0] + padding + "Åx").encode(encoding))
        elif self.chance("formula_windows_1252", 0.04):
            lines.append(self.rng.choice(WINDOWS_FORMULAS).encode("cp1252"))
        elif self.chance("formula_control", 0.03):
            lines.append(self.control_in(self.rng.choice(FORMULAS)).encode())
        else:
            lines.append(self.rng.choice(FORMULAS).encode())
        lines += self.cell_lines()
        if self.chance("line_past_80", 0.03):
            encoding = self.rng.choice(["utf-8", "cp1252"])
            name = self.rng.choice(SPACE_GROUPS)
            lines.append((name + " " * (79 - len(name)) + "Øy").encode(encoding))
        elif self.chance("space_group_windows_1252", 0.04):
            lines.append(self.rng.choice(WINDOWS_SPACE_GROUPS).encode("cp1252"))
        elif self.chance("space_group_control", 0.03):
            lines.append(self.control_in(self.rng.choice(SPACE_GROUPS)).encode())
        elif self.chance("space_group_quotes", 0.03):
            lines.append(self.rng.choice(QUOTED_SPACE_GROUPS).encode())
        else:
            lines.append(self.rng.choice(SPACE_GROUPS).encode())
        if not self.chance("no_atoms", 0.04):
            count = self.rng.choice([1, 2, 3, 4, 6, 12])
            lines += [self.atom_line(index) for index in range(1, count + 1)]
        return lines

    def blank_line(self):
        if self.chance("separator_tabs", 0.15):
            return self.rng.choice([b"\t", b"\t\t", b" \t", b"\t \t "])
        return self.rng.choice([b"", b"", b" ", b"   "])

    def file(self, blocks):
        lines = []
        # At the start no block is open: one blank line before the first title is skipped.
        blanks_before = 1 if self.rng.random() < 0.1 else 0
        lines += [self.blank_line() for _ in range(blanks_before)]
        for number in range(blocks):
            lines += self.block(number, blank_title=(blanks_before == 1 if number == 0
                                                      else blanks_before == 2))
            last = number == blocks - 1
            if not last and self.chance("separator_missing", 0.03):
                blanks_before = 0
            elif self.chance("separator_two", 0.15):
                blanks_before = 2
            else:
                blanks_before = 1
            if last:
                blanks_before = self.rng.choice([0, 0, 1, 2])
            lines += [self.blank_line() for _ in range(blanks_before)]
        data = b"".join(line + self.rng.choice([b"\n", b"\n", b"\n", b"\r\n"]) for line in lines)
        if self.chance("byte_order_mark", 0.4):
            data = b"\xef\xbb\xbf" + data
        return data


def generate(seed, blocks, files, without=()):
    """[(file name, bytes)] and the count of each kind written."""
    unknown = set(without) - set(KINDS)
    if unknown:
        raise ValueError(f"no such kind: {', '.join(sorted(unknown))}")
    writer = BlockWriter(random.Random(seed), without)
    per_file = [blocks // files + (1 if i < blocks % files else 0) for i in range(files)]
    outputs = [(f"hostile_{i + 1:02d}.ref", writer.file(count))
               for i, count in enumerate(per_file) if count > 0]
    return outputs, writer.kinds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=14)
    parser.add_argument("--blocks", type=int, default=3000)
    parser.add_argument("--files", type=int, default=12)
    parser.add_argument("--without", default="", help="kinds to leave out, separated by commas")
    parser.add_argument("out_dir", type=Path)
    args = parser.parse_args()
    without = [kind for kind in args.without.split(",") if kind]
    args.out_dir.mkdir(parents=True, exist_ok=True)
    outputs, kinds = generate(args.seed, args.blocks, args.files, without)
    for name, data in outputs:
        (args.out_dir / name).write_bytes(data)
    print(f"{len(outputs)} files, {args.blocks} blocks, seed {args.seed}")
    for kind, what in KINDS.items():
        print(f"  {kinds[kind]:6d}  {kind}: {what}")
    missing = [kind for kind in KINDS if kinds[kind] == 0 and kind not in without]
    if missing:
        print(f"not written: {', '.join(missing)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
