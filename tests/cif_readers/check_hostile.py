#!/usr/bin/python3
"""Judges what refcif writes for any input, hostile input included, with two CIF readers (gemmi and
PyCifRW) and a reading of the .ref of our own that takes every line as the program is to take it:
a byte-order mark at the start skipped; a line of blanks and tabs blank; a line that is not UTF-8
read as Windows-1252; control characters as U+FFFD; atom lines whole, however long.

  check_hostile.py [--ascii] REF CIF [REF CIF ...]   check each (input, output) pair
  check_hostile.py [--ascii] --convert REFCIF REF... convert each REF afresh, then check it
  check_hostile.py [--ascii] --generated REFCIF [--seed N] [--blocks B] [--files F]
                   [--without KIND,...]              the same for the output of generate_hostile.py
  check_hostile.py --self-test                       the check passes its fixture and fails on
                                                     broken copies of it

For each output: both readers read the file whole; every block of the input is a block of the
output, in order, with its title, formula, cell, volume and space group; every atom row stands on
one line with exactly 8 values; the fields of every atom line are its row's values in order, then
the fields of its comment; a line that is well-formed UTF-8 with 8 fields that can stand bare is
written byte for byte as it stands, blank-filled to 80 columns. With --ascii (the option of the
same name), the output is pure ASCII and texts carry CIF markup codes for the characters beyond.
Problems are counted by kind at the end.

The texts it expects: a title, formula or space-group line keeps its first 2000 or 80 bytes as
read, and is read as UTF-8 when that part is well-formed (a character cut short where the line goes
on is dropped), else as Windows-1252. The title's lines are its kept bytes 80 at a time, never
inside a UTF-8 character, each decoded on its own, so that one may pass 80 bytes once re-encoded.
The formula is normalised on the bytes as read. An atom line, whole, is read the same way.
"""

import argparse
import codecs
import functools
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
from collections import Counter
from dataclasses import dataclass, field
from decimal import Decimal, InvalidOperation
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_cif as base  # noqa: E402  (the readers and the cell reading are shared)
import generate_hostile  # noqa: E402
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from mutations import check_mutations  # noqa: E402  (the loop every check's self-test runs)

TITLE_WIDTH = 2000
LINE_WIDTH = 80
TITLE_PIECE = 80
ROW_MIN_LENGTH = 80
ROW_VALUES = 8
DEFAULT_TITLE = "unknown"
FIRST_BLOCK_NUMBER = 7000001
BYTE_ORDER_MARK = b"\xef\xbb\xbf"
LOOP_LAST_TAG = "_atom_site_Uiso_or_Biso"

# ---------------------------------------------------------------------------------------------
# Text as the program is to write it

# The CIF 1.1 markup codes, derived here from the Unicode decompositions: an accented Latin
# letter is the accent's code before the letter. The program's table is typed from the
# convention's own lists; the two must agree.
ACCENTS = {0x300: "`", 0x301: "'", 0x302: "^", 0x303: "~", 0x304: "=", 0x306: "(", 0x307: ".",
           0x308: '"', 0x30B: ">", 0x30C: "<", 0x327: ",", 0x328: ";"}
LETTERS = {"å": "%a", "Å": "%A", "ø": "/o", "Ø": "/O", "ł": "/l", "Ł": "/L", "đ": "/d",
           "Đ": "/D", "ı": "?i", "ß": "&s"}
GREEK = "abgdezhqiklmnxoprsstufcyw"  # alpha to omega, final sigma as sigma
SYMBOLS = {"°": "\\%", "±": "+-", "∓": "-+", "µ": "\\m", "\u212b": "\\%A", "–": "--", "—": "--",
           "ϑ": "\\q", "ϕ": "\\f", "ϵ": "\\e"}


def markup_codes():
    codes = dict(SYMBOLS)
    for point in range(0xC0, 0x180):
        char = chr(point)
        if char in LETTERS:
            codes[char] = "\\" + LETTERS[char]
            continue
        parts = unicodedata.decomposition(char).split()
        if len(parts) == 2 and not parts[0].startswith("<"):
            letter, accent = int(parts[0], 16), int(parts[1], 16)
            if letter < 0x80 and accent in ACCENTS:
                codes[char] = "\\" + ACCENTS[accent] + chr(letter)
    for i, letter in enumerate(GREEK):
        codes[chr(0x3B1 + i)] = "\\" + letter
        if 0x391 + i != 0x3A2:
            codes[chr(0x391 + i)] = "\\" + letter.upper()
    return codes


CODES = markup_codes()


def is_control(char):
    return (ord(char) < 0x20 and char != "\t") or ord(char) == 0x7F


def reading_of(raw, whole):
    """'utf-8' or 'cp1252': a part that stops inside a character is UTF-8 when more follows."""
    try:
        codecs.getincrementaldecoder("utf-8")().decode(raw, final=whole)
        return "utf-8"
    except UnicodeDecodeError:
        return "cp1252"


def decoded(raw, reading, ascii_only):
    text = raw.decode(reading, errors="replace")  # cp1252 leaves five bytes undefined: U+FFFD
    text = "".join("\ufffd" if is_control(c) else c for c in text)
    if ascii_only:
        text = "".join(c if ord(c) < 0x80 else CODES.get(c, "?") for c in text)
    return text


def field_text(line, width, ascii_only, normalise=None):
    """The kept part of a title, formula or space-group line as written: its reading chosen on
    it (a character left incomplete where the line goes on counts as UTF-8 so far), then, in
    UTF-8, without that character."""
    raw = line[:width]
    reading = reading_of(raw, whole=len(line) <= width)
    if normalise is not None:
        raw = normalise(raw)
    raw = raw.rstrip(b" ")
    if reading == "utf-8":
        raw = raw[:base.utf8_safe_end(raw, len(raw))].rstrip(b" ")
    return decoded(raw, reading, ascii_only), raw, reading


def title_pieces(raw, reading, ascii_only):
    """The title's lines: 80 bytes as read each, never inside a UTF-8 character, then decoded."""
    pieces, start = [], 0
    while start < len(raw):
        end = min(start + TITLE_PIECE, len(raw))
        if end < len(raw) and reading == "utf-8":
            end = max(base.utf8_safe_end(raw, end), start + 1)
        piece = decoded(raw[start:end], reading, ascii_only)
        pieces.append(" " + piece if piece.startswith(";") else piece)
        start = end
    return pieces


RESERVED = ("data_", "loop_", "save_", "global_", "stop_")


def can_stand_bare(value):
    return (value != "" and value[0] not in "#'\";_$[]{" and all(33 <= ord(c) <= 126 for c in value)
            and not value.lower().startswith(RESERVED))


def split_fields(text):
    stripped = text.strip(" \t")
    return re.split(r"[ \t]+", stripped) if stripped else []


# ---------------------------------------------------------------------------------------------
# The .ref input

@dataclass
class AtomLine:
    raw: bytes
    fields: list        # as written: decoded, and coded with --ascii
    clean: bool         # well-formed UTF-8, no control character, 8 fields that can stand bare
    text: str           # the decoded line


@dataclass
class Block:
    title: list         # the lines of the title's text field
    formula: str
    cell: list
    space_group: str
    atoms: list = field(default_factory=list)


def is_blank(line):
    return line.strip(b" \t") == b""


def atom_line(raw, ascii_only):
    reading = reading_of(raw, whole=True)
    text = decoded(raw, reading, ascii_only)
    fields = split_fields(text)
    clean = (reading == "utf-8" and not any(is_control(c) for c in raw.decode("utf-8"))
             and len(fields) == ROW_VALUES and all(can_stand_bare(f) for f in fields))
    return AtomLine(raw, fields, clean, text)


def read_ref(data, ascii_only):
    """The blocks of a .ref as the program is to read them; RefError when it ends inside one."""
    if data.startswith(BYTE_ORDER_MARK):
        data = data[len(BYTE_ORDER_MARK):]
    records = base.split_records(data)
    blocks, pos, cell = [], 0, [0.0] * 6

    def next_line(what):
        nonlocal pos
        if pos >= len(records):
            raise base.RefError(f"the file ends before the {what} of block {len(blocks) + 1}")
        pos += 1
        return records[pos - 1]

    while pos < len(records):
        title = next_line("title")
        if is_blank(title[:TITLE_WIDTH]):
            if pos >= len(records):
                break
            title = next_line("title")
        if is_blank(title[:TITLE_WIDTH]):
            title_lines = [DEFAULT_TITLE]
        else:
            _, raw, reading = field_text(title, TITLE_WIDTH, ascii_only)
            title_lines = title_pieces(raw, reading, ascii_only)
        formula = field_text(next_line("formula line"), LINE_WIDTH, ascii_only,
                             base.normalised_formula)[0]
        pos = base.read_cell(records, pos, cell)
        space_group = field_text(next_line("space-group line"), LINE_WIDTH, ascii_only)[0]
        block = Block(title_lines, formula, list(cell), space_group)
        blocks.append(block)
        while pos < len(records):
            line = next_line("atom line")
            if is_blank(line):
                break
            block.atoms.append(atom_line(line, ascii_only))
    return blocks


# ---------------------------------------------------------------------------------------------
# The output, line by line

class RowError(Exception):
    pass


def row_values(line):
    """The values of one loop row and its comment, read the way CIF 1.1 reads a line."""
    values, comment, i = [], None, 0
    while i < len(line):
        char = line[i]
        if char in " \t":
            i += 1
        elif char == "#":
            comment = line[i:]
            break
        elif char in "'\"":
            end = i
            while True:
                end = line.find(char, end + 1)
                if end < 0:
                    raise RowError("a quoted value is not closed")
                if end + 1 == len(line) or line[end + 1] in " \t":
                    break
            values.append(line[i + 1:end])
            i = end + 1
        else:
            end = i
            while end < len(line) and line[end] not in " \t":
                end += 1
            if line[i] == ";" and i == 0:
                raise RowError("the row opens a text field")
            values.append(line[i:end])
            i = end
    return values, comment


def output_rows(cif_text, count):
    """For each of the first `count` blocks, the lines after its loop header, by its data line."""
    lines = cif_text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    starts = []
    search = 0
    for i in range(count):
        name = f"data_new{FIRST_BLOCK_NUMBER + i}"
        try:
            search = lines.index(name, search)
        except ValueError:
            break
        starts.append(search)
        search += 1
    rows = []
    for k, start in enumerate(starts):
        end = starts[k + 1] if k + 1 < len(starts) else len(lines)
        block_lines = lines[start + 1:end]
        if LOOP_LAST_TAG in block_lines:
            rows.append(block_lines[block_lines.index(LOOP_LAST_TAG) + 1:])
        else:
            rows.append(None)
    return rows


# ---------------------------------------------------------------------------------------------
# The checks

class Problems:
    def __init__(self, label):
        self.label = label
        self.lines = []
        self.kinds = Counter()

    def add(self, kind, text):
        self.kinds[kind] += 1
        self.lines.append(f"{self.label}: {text}")


def check_rows(where, block, rows, problems):
    if rows is None:  # a block without atom lines has no loop header
        if block.atoms:
            problems.add("atom loop missing", f"{where}: no atom loop header")
        return
    if len(rows) != len(block.atoms):
        problems.add("atom row count", f"{where}: {len(rows)} atom rows, the input has "
                     f"{len(block.atoms)} atom lines")
    for number, (atom, row) in enumerate(zip(block.atoms, rows), 1):
        at = f"{where}: atom line {number} {atom.raw[:60]!r}"
        if any(is_control(c) for c in row):
            problems.add("control character in a row", f"{at}: the row holds a control character")
            continue
        try:
            values, comment = row_values(row)
        except RowError as error:
            problems.add("row unreadable", f"{at}: {error}: {row[:100]!r}")
            continue
        if len(values) != ROW_VALUES:
            problems.add("row not 8 values", f"{at}: a row of {len(values)} values: {row[:100]!r}")
            continue
        kept = min(len(atom.fields), ROW_VALUES)
        recovered = values[:kept]
        if len(atom.fields) > ROW_VALUES:
            if comment is None or not comment.startswith("# "):
                problems.add("fields not recovered", f"{at}: the fields after the eighth are not a "
                             f"comment beginning '# ': {row[:100]!r}")
                continue
            recovered += split_fields(comment[2:])
        elif comment is not None:
            problems.add("fields not recovered", f"{at}: a comment on a row of {len(atom.fields)} "
                         f"fields: {row[:100]!r}")
        if values[kept:] != ["?"] * (ROW_VALUES - kept):
            problems.add("fields not recovered", f"{at}: the values for the missing fields are "
                         f"{values[kept:]}, not ?")
        if recovered != atom.fields:
            problems.add("fields not recovered", f"{at}: fields read back as {recovered}, "
                         f"expected {atom.fields}")
        if atom.clean and row != atom.text.ljust(ROW_MIN_LENGTH):
            kind = "clean line cut" if len(atom.text) > LINE_WIDTH else "clean line changed"
            problems.add(kind, f"{at}: a well-formed line of 8 bare fields is written as "
                         f"{row[:100]!r}")


def check_scalars(where, read, block, problems):
    tags = [tag.lower() for tag, _ in read.scalars]
    if tags != [tag.lower() for tag in base.SCALAR_TAGS]:
        problems.add("items", f"{where}: items {tags}")
        return
    values = {tag.lower(): value for tag, value in read.scalars}
    title = values["_publ_section_title"]
    if title != "\n" + "\n".join(block.title):
        problems.add("title", f"{where}: title {title[:100]!r}, expected the lines "
                     f"{[line[:60] for line in block.title]}")
    formula = values["_chemical_formula_sum"]
    if not base.quoted_value_matches(formula, block.formula):
        problems.add("formula", f"{where}: formula {formula!r}, expected {block.formula!r}")
    for i, tag in enumerate(base.CELL_TAGS):
        decimals, width = (4, 9) if i < 3 else (3, 7)
        expected = base.rounded(block.cell[i], decimals, width)
        value = values[tag.lower()]
        try:
            ok = value == "*" * width if expected is None else Decimal(value) == expected
        except InvalidOperation:
            ok = False
        if not ok:
            problems.add("cell", f"{where}: {tag} is {value!r}, expected {expected}")
    volume_problems = []
    base.check_volume(where, values["_cell_volume"], block.cell, volume_problems)
    for text in volume_problems:
        problems.add("volume", text)
    space_group = values["_symmetry_space_group_name_h-m"]
    if not base.quoted_value_matches(space_group, block.space_group):
        problems.add("space group", f"{where}: space group {space_group!r}, "
                     f"expected {block.space_group!r}")


def check_loops(where, read, block, problems):
    if not block.atoms:
        if read.loops:
            problems.add("atom rows", f"{where}: a block without atom lines has a loop")
        return
    if len(read.loops) != 1 or [t.lower() for t in read.loops[0][0]] != \
            [t.lower() for t in base.ATOM_TAGS]:
        problems.add("atom rows", f"{where}: loops {[tags for tags, _ in read.loops]}")
        return
    rows = read.loops[0][1]
    if len(rows) != len(block.atoms):
        problems.add("atom rows", f"{where}: {len(rows)} rows, the input has {len(block.atoms)}")
    for number, (atom, row) in enumerate(zip(block.atoms, rows), 1):
        kept = min(len(atom.fields), ROW_VALUES)
        if row[:kept] != atom.fields[:kept] or row[kept:] != ["?"] * (ROW_VALUES - kept):
            problems.add("atom rows", f"{where}: row {number} reads {row}, expected the fields "
                         f"{atom.fields[:ROW_VALUES]}")


def check_pair(ref_path, cif_path, ascii_only, label=None):
    """The Problems found with one (input, output) pair."""
    problems = Problems(label or str(cif_path))
    try:
        blocks = read_ref(Path(ref_path).read_bytes(), ascii_only)
    except base.RefError as error:
        problems.add("input", f"cannot read {ref_path}: {error}")
        return problems
    data = Path(cif_path).read_bytes()
    if ascii_only and any(byte >= 0x80 for byte in data):
        problems.add("not ASCII", f"{sum(byte >= 0x80 for byte in data)} bytes beyond ASCII")
    for reader, read in base.READERS:
        try:
            read_blocks = read(cif_path)
        except Exception as error:  # noqa: BLE001 - any failure of a reader is a finding
            message = " ".join(str(error).split())
            problems.add(f"{reader} refuses the file", f"{reader} refuses the file: "
                         f"{type(error).__name__}: {message[:300]}")
            continue
        if [b.name.lower() for b in read_blocks] != \
                [f"new{FIRST_BLOCK_NUMBER + i}" for i in range(len(blocks))]:
            problems.add("blocks", f"{reader} reads {len(read_blocks)} blocks, the input holds "
                         f"{len(blocks)}")
            continue
        for i, (read_block, block) in enumerate(zip(read_blocks, blocks)):
            where = f"{reader}: data_{read_block.name}"
            check_scalars(where, read_block, block, problems)
            check_loops(where, read_block, block, problems)
    # The rows as the file holds them, line by line, whether the readers take the file or not.
    rows = output_rows(data.decode("utf-8", errors="surrogateescape"), len(blocks))
    if len(rows) != len(blocks):
        problems.add("blocks", f"the output has the data lines of {len(rows)} blocks, the input "
                     f"holds {len(blocks)}")
    for number, (block, block_rows) in enumerate(zip(blocks, rows), 1):
        check_rows(f"block {number}", block, block_rows, problems)
    return problems


# ---------------------------------------------------------------------------------------------
# Running

def report(results):
    """Prints each result and a count of problems by kind; the number of files that failed."""
    failed = 0
    kinds = Counter()
    for problems in results:
        if problems.lines:
            failed += 1
            print(f"FAIL {problems.label}")
            for line in problems.lines[:12]:
                print(f"  {line}")
            if len(problems.lines) > 12:
                print(f"  ... and {len(problems.lines) - 12} more")
            kinds.update(problems.kinds)
        else:
            print(f"ok   {problems.label}")
    if kinds:
        print("problems by kind:")
        for kind, count in kinds.most_common():
            print(f"  {count:6d}  {kind}")
    return failed


def convert(refcif, refs, ascii_only):
    results = []
    options = ["-y", "-q"] + (["--ascii"] if ascii_only else [])
    with tempfile.TemporaryDirectory(prefix="refcif-hostile-") as work:
        for ref in refs:
            name = Path(ref).stem
            shutil.copy(ref, Path(work) / f"{name}.ref")
            run = subprocess.run([str(Path(refcif).resolve()), *options, name], cwd=work,
                                 stdin=subprocess.DEVNULL, capture_output=True, check=False)
            problems = Problems(f"{name}.cif")
            if run.returncode not in (0, 3):
                report_line = run.stderr.decode(errors="replace").strip()[:300]
                problems.add("refcif failed", f"refcif {' '.join(options)} {name} exits with "
                             f"{run.returncode}: {report_line}")
            else:
                problems = check_pair(Path(work) / f"{name}.ref", Path(work) / f"{name}.cif",
                                      ascii_only, f"{name}.cif")
            results.append(problems)
    return results


def generated(refcif, seed, blocks, files, without, ascii_only):
    outputs, kinds = generate_hostile.generate(seed, blocks, files, without)
    print(f"seed {seed}: {blocks} blocks in {len(outputs)} files, "
          f"{sum(kinds.values())} hostile places of {len(kinds)} kinds")
    with tempfile.TemporaryDirectory(prefix="refcif-generated-") as work:
        refs = []
        for name, data in outputs:
            (Path(work) / name).write_bytes(data)
            refs.append(Path(work) / name)
        return convert(refcif, refs, ascii_only)


# ---------------------------------------------------------------------------------------------
# The check of the check

FIXTURES = Path(__file__).resolve().parent / "fixtures"

# Broken copies of the fixture output that the check must reject, each with the kind it must
# name: (what, old text, new text, kind).
MUTATIONS = [
    ("a row short of its ?", "Na2 4 a 0 0 0 1 ?", "Na2 4 a 0 0 0 1  ", "row not 8 values"),
    ("a comment without its '# '", "0.01 # 0.02 extra", "0.01 0.02 extra", "row not 8 values"),
    ("a comment that loses a field", "0.01 # 0.02 extra", "0.01 # 0.02", "fields not recovered"),
    ("a field left bare that opens a comment", "'#Cl1'", "#Cl1", "row not 8 values"),
    ("a quoted field that changed", "'loop_'", "'loop'", "fields not recovered"),
    ("a clean line cut at column 80", "0.0066000000000", "0.00660000000  ", "clean line cut"),
    ("a clean line not filled to 80", "1 0.0120" + " " * 58 + "\r\n", "1 0.0120\r\n",
     "clean line changed"),
    ("Windows-1252 read as Latin-1", "€", "\u0080", "title"),
    ("a byte-order mark kept in the title", "\r\nByte-order mark", "\r\n\ufeffByte-order mark",
     "title"),
    ("a control character kept", "form\ufffdfeed", "form\x0cfeed", "control character in a row"),
    ("a tab separator taken as an atom line", "data_new7000004", "\t\r\ndata_new7000004",
     "atom row count"),
]


def self_test():
    ref, cif = FIXTURES / "mended.ref", FIXTURES / "mended.cif"
    failed = 0
    clean = check_pair(ref, cif, False, "fixture")
    if clean.lines:
        print("FAIL the fixture output does not pass:")
        for line in clean.lines:
            print(f"  {line}")
        failed += 1
    original = cif.read_bytes().decode("utf-8")

    def found_as(what, kind, broken):
        problems = check_pair(ref, broken, False, what)
        if problems.kinds[kind] == 0:
            return False, f"not found as '{kind}' (found {dict(problems.kinds)})"
        return True, kind

    with tempfile.TemporaryDirectory(prefix="refcif-hostile-") as work:
        failed += check_mutations(
            [(what, original, old, new, functools.partial(found_as, what, kind))
             for what, old, new, kind in MUTATIONS], work)
    # The generator: the same seed gives the same bytes, and every kind is written.
    first, kinds = generate_hostile.generate(7, 1200, 8)
    again, _ = generate_hostile.generate(7, 1200, 8)
    if first != again:
        print("FAIL the generator gives other bytes for the same seed")
        failed += 1
    missing = [kind for kind in generate_hostile.KINDS if kinds[kind] == 0]
    if missing:
        print(f"FAIL the generator wrote no {', '.join(missing)} in 1200 blocks")
        failed += 1
    for name, data in first:
        try:
            read_ref(data, False)
        except base.RefError as error:
            print(f"FAIL generated {name} does not read as whole blocks: {error}")
            failed += 1
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("pairs", nargs="*", metavar="REF CIF")
    parser.add_argument("--ascii", action="store_true", help="judge the output of refcif --ascii")
    parser.add_argument("--convert", nargs="+", metavar=("REFCIF", "REF"))
    parser.add_argument("--generated", metavar="REFCIF")
    parser.add_argument("--seed", type=int, default=14)
    parser.add_argument("--blocks", type=int, default=3000)
    parser.add_argument("--files", type=int, default=12)
    parser.add_argument("--without", default="", help="kinds of generate_hostile.py to leave out")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if len(args.pairs) % 2:
        parser.error("inputs and outputs come in pairs")
    results = [check_pair(ref, cif, args.ascii)
               for ref, cif in zip(args.pairs[::2], args.pairs[1::2])]
    if args.convert:
        if len(args.convert) < 2:
            parser.error("--convert takes the program and at least one input")
        results += convert(args.convert[0], args.convert[1:], args.ascii)
    if args.generated:
        without = [kind for kind in args.without.split(",") if kind]
        results += generated(args.generated, args.seed, args.blocks, args.files, without,
                             args.ascii)
    failed = report(results)
    if args.self_test:
        failed += self_test()
    print(f"gemmi {base.gemmi.__version__}: {'FAILED' if failed else 'all passed'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
