#!/usr/bin/python3
"""Reads the CIF files that refcif writes with two independent CIF readers, gemmi and PyCifRW, and
checks what they give back against a reading of the .ref input of our own.

  check_cif.py REF CIF [REF CIF ...]   check each (input, output) pair
  check_cif.py --e2e-cases DIR         check the .cif files that the end-to-end cases under DIR hold
  check_cif.py --convert REFCIF REF    convert REF afresh in a temporary directory and check that
  check_cif.py --self-test DIR         make sure the check fails on broken copies of case outputs

Run it with Debian's /usr/bin/python3: python3-gemmi and python3-pycifrw are packaged for it. A
reader that cannot be imported fails the run.
"""

import argparse
import contextlib
import functools
import importlib.metadata
import io
import math
import os
import re
import statistics
import shutil
import struct
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from decimal import ROUND_HALF_EVEN, Decimal, InvalidOperation
from pathlib import Path

try:
    import gemmi
    import CifFile
except ImportError as error:
    sys.exit(f"FAIL: a CIF reader is missing ({error}); install python3-gemmi and python3-pycifrw "
             f"and run this with /usr/bin/python3 (this is {sys.executable})")

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from mutations import check_mutations  # noqa: E402  (the loop every check's self-test runs)

TITLE_WIDTH = 2000
LINE_WIDTH = 80
LINE_LENGTH = 80
DEFAULT_TITLE = b"unknown"
FIRST_BLOCK_NUMBER = 7000001

SCALAR_TAGS = [
    "_publ_section_title", "_chemical_formula_sum",
    "_cell_length_a", "_cell_length_b", "_cell_length_c",
    "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma",
    "_cell_volume", "_symmetry_space_group_name_H-M",
]
ATOM_TAGS = [
    "_atom_site_label", "_atom_site_symmetry_multiplicity", "_atom_site_Wyckoff_symbol",
    "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
    "_atom_site_occupancy", "_atom_site_Uiso_or_Biso",
]
# With -x: the setting after the space group, the operations in a loop of their own after the
# atom loop, and a ninth atom column. Their values are judged by check_structures.py.
EXPLICIT_TAGS = [
    "_space_group_name_H-M_alt", "_symmetry_Int_Tables_number",
    "_symmetry_space_group_name_Hall",
]
OPERATIONS_TAGS = ["_symmetry_equiv_pos_as_xyz"]
TYPE_SYMBOL_TAG = "_atom_site_type_symbol"
# With -x a tenth column, U or B by the median of the block's positive eighth fields unless
# --displacement names it, holding each eighth field that is a number, else "?"; and an
# eleventh that names the kind on every row.
DISPLACEMENT_TAGS = {"U": "_atom_site_U_iso_or_equiv", "B": "_atom_site_B_iso_or_equiv"}
ADP_TYPE_TAG = "_atom_site_adp_type"
ADP_TYPES = {"U": "Uiso", "B": "Biso"}
# With -x after the setting's lines: Z and the density where the sites give a whole number of
# formulas (check_explicit.py judges their values), then always the program that wrote the block,
# then a loop of the elements of the type symbols, in the order the rows first give them.
FORMULA_UNITS_TAGS = ["_cell_formula_units_Z", "_exptl_crystal_density_diffrn"]
AUDIT_TAG = "_audit_creation_method"
AUDIT_VALUE = re.compile(r"refcif \d+\.\d+\.\d+\Z")
ATOM_TYPE_TAGS = ["_atom_type_symbol"]
CIF_NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?(\(\d+\))?$")


@dataclass
class Options:
    """What a case's options change in the model."""
    explicit: bool = False
    displacement: str = None    # "U" or "B" from --displacement
    unique: bool = False        # --unique-names
CELL_TAGS = SCALAR_TAGS[2:8]
# Numbers and the unknown-value mark ? must stand unquoted: a quoted '?' is the text "?".
UNQUOTED_TAGS = {tag.lower() for tag in SCALAR_TAGS[2:9]}


class RefError(Exception):
    """The .ref input cannot be read to the end as a sequence of whole blocks."""


# ---------------------------------------------------------------------------------------------
# The .ref input

@dataclass
class RefBlock:
    title: bytes            # trimmed, "unknown" for a blank title line
    formula: bytes          # first 80 characters, as read
    cell: list              # a b c alpha beta gamma, single-precision values
    space_group: bytes      # first 80 characters, as read
    atoms: list = field(default_factory=list)   # first 80 characters of each atom line


def split_records(data):
    """Lines end at LF, a CR before it dropped; a line holding only byte 26 ends the file."""
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    records = []
    for line in lines:
        if line.endswith(b"\r"):
            line = line[:-1]
        if line == b"\x1a":
            break
        records.append(line)
    return records


def is_blank(text):
    """Blanks and tabs only: a line of tabs is as blank as one of blanks."""
    return text.strip(b" \t") == b""


def to_single(value):
    try:
        return struct.unpack("<f", struct.pack("<f", value))[0]
    except OverflowError:
        raise RefError(f"cell number {value} is beyond single precision") from None


NUMBER = re.compile(rb"([+-]?)(\d*)(?:\.(\d*))?(?:[EDQedq]([+-]?\d*)|([+-]\d+))?\Z")
ITEM_END = b" \t,/)*"


def number_value(token):
    if token[:1] in b"TtFf" or (token[:1] == b"." and token[1:2] in (b"T", b"t", b"F", b"f")):
        return -1.0 if token.lstrip(b".")[:1] in b"Tt" else 0.0
    match = NUMBER.match(token)
    if not token or not match:
        raise RefError(f"cell number {token!r} is not readable here")
    sign, whole, fraction, exponent, bare_exponent = match.groups()
    whole, fraction = whole or b"", fraction or b""
    if not whole and not fraction:
        return 0.0
    exponent = exponent if exponent is not None else bare_exponent
    exponent = int(exponent) if exponent not in (None, b"", b"+", b"-") else 0
    text = f"{sign.decode()}{(whole or b'0').decode()}.{(fraction or b'0').decode()}e{exponent}"
    return to_single(float(text))


def read_cell(records, pos, cell):
    """Reads six numbers free-form into cell from records[pos:]; returns the next record."""
    if pos >= len(records):
        raise RefError("the file ends before the cell numbers")
    record, i = records[pos], 0
    last = None                     # None, "value" or "comma"
    repeat, repeat_value = 0, None  # repeat_value None: a repeated null value
    target = 0
    while target < 6:
        if repeat:
            if repeat_value is not None:
                cell[target] = repeat_value
            repeat -= 1
            target += 1
            continue
        while True:
            while i < len(record) and record[i:i + 1] in b" \t":
                i += 1
            if i < len(record):
                break
            pos += 1
            if pos >= len(records):
                raise RefError("the file ends within the cell numbers")
            record, i = records[pos], 0
        char = record[i:i + 1]
        if char == b",":
            i += 1
            if last != "value":
                target += 1         # a null value
            last = "comma"
            continue
        if char == b"/":
            return pos + 1
        end = i
        while end < len(record) and record[end:end + 1] not in ITEM_END:
            end += 1
        token, i = record[i:end], end
        if record[i:i + 1] == b"*":
            if not token.isdigit():
                raise RefError(f"repeat count {token!r} is not readable here")
            count, i = int(token), i + 1
            after = record[i:i + 1]
            if after in (b"", b" ", b"\t", b","):
                repeat, repeat_value = count, None
                last = "comma" if after == b"," else "value"
                i += len(after)
                continue
            if after == b"/":
                return pos + 1
            end = i
            while end < len(record) and record[end:end + 1] not in ITEM_END:
                end += 1
            repeat, repeat_value = count, number_value(record[i:end])
            i, last = end, "value"
            continue
        cell[target] = number_value(token)
        last = "value"
        target += 1
    return pos + 1


def read_ref(data):
    """The blocks of a .ref file; raises RefError when the file ends inside a block."""
    records = split_records(data[3:] if data.startswith(b"\xef\xbb\xbf") else data)
    blocks, pos, cell = [], 0, [0.0] * 6

    def next_line(width, what):
        nonlocal pos
        if pos >= len(records):
            raise RefError(f"the file ends before the {what} of block {len(blocks) + 1}")
        pos += 1
        if width is None:  # an atom line, read whole
            return records[pos - 1]
        line = records[pos - 1][:width]
        # A cut never leaves half a UTF-8 character behind in what is written.
        return line[:utf8_safe_end(line, width)] if len(line) == width else line

    while pos < len(records):
        title = next_line(TITLE_WIDTH, "title")
        if is_blank(title):
            if pos >= len(records):
                break
            title = next_line(TITLE_WIDTH, "title")
        title = DEFAULT_TITLE if is_blank(title) else title.rstrip(b" ")
        formula = next_line(LINE_WIDTH, "formula line")
        pos = read_cell(records, pos, cell)
        space_group = next_line(LINE_WIDTH, "space-group line")
        block = RefBlock(title, formula, list(cell), space_group)
        blocks.append(block)
        while pos < len(records):
            atom = next_line(None, "atom line")
            if is_blank(atom):
                break
            block.atoms.append(atom)
    return blocks


def normalised_formula(formula):
    """Left-justified, runs of blanks shrunk to one, no blank before a digit or a point."""
    text = formula.ljust(LINE_WIDTH)[:LINE_WIDTH].lstrip(b" ").ljust(LINE_WIDTH)
    out = bytearray()
    for i in range(LINE_WIDTH):
        char = text[i:i + 1]
        if char != b" ":
            out += char
        elif i + 1 < LINE_WIDTH and text[i + 1:i + 2] not in b" 0123456789.":
            out += char
    return bytes(out).rstrip(b" ")


def text(raw):
    return raw.decode("utf-8", errors="surrogateescape")


def utf8_safe_end(data, end):
    """The largest position at or before end that is not inside a well-formed UTF-8 character."""
    back = 1
    while back <= 3 and back <= end and 0x80 <= data[end - back] <= 0xBF:
        back += 1
    if back > 3 or back > end:
        return end
    lead = data[end - back]
    size = 2 if 0xC2 <= lead <= 0xDF else 3 if 0xE0 <= lead <= 0xEF else 4 if 0xF0 <= lead <= 0xF4 else 1
    if size <= back:
        return end
    following = data[end:end - back + size]
    if all(0x80 <= c <= 0xBF for c in following):
        return end - back
    return end


def title_lines(title):
    """The lines of the title text field: 80 characters each (fewer only where the 80th would split
    a UTF-8 character), a blank before a leading ";"."""
    pieces = []
    start = 0
    while start < len(title):
        end = min(start + LINE_LENGTH, len(title))
        if end < len(title):
            end = max(utf8_safe_end(title, end), start + 1)
        pieces.append(title[start:end])
        start = end
    return [text(b" " + p if p.startswith(b";") else p) for p in pieces]


# CIF 1.1 unquoted values: printable ASCII that neither starts a comment, a quoted value, a text
# field, a tag or a bracket, nor is a reserved word.
RESERVED = re.compile(rb"(data_|save_|loop_|global_|stop_)", re.IGNORECASE)


def atom_fields(atom):
    """The values of an atom line's row: its first 8 fields split at blanks and tabs, "?" for each
    one missing (the fields after the eighth stand in a comment); None when the line is not UTF-8
    or holds a control character, which this model does not re-encode."""
    if any(b < 32 and b != 9 or b == 127 for b in atom):
        return None
    try:
        atom.decode("utf-8")
    except UnicodeDecodeError:
        return None
    fields = [f for f in re.split(rb"[ \t]+", atom.strip(b" \t")) if f]
    fields = (fields + [b"?"] * len(ATOM_TAGS))[:len(ATOM_TAGS)]
    return [text(f) for f in fields]


def rounded(value, decimals, width):
    """The value as a fixed-point field of that width shows it, or None for a field of asterisks."""
    quantum = Decimal(1).scaleb(-decimals)
    number = Decimal(value).quantize(quantum, rounding=ROUND_HALF_EVEN)
    shown = f"{abs(number):.{decimals}f}"
    if number != 0 and number < 0:
        shown = "-" + shown
    return number if len(shown) <= width else None


def cell_radicand(cell):
    c = [math.cos(math.radians(angle)) for angle in cell[3:]]
    return 1 - c[0] ** 2 - c[1] ** 2 - c[2] ** 2 + 2 * c[0] * c[1] * c[2]


# ---------------------------------------------------------------------------------------------
# What the two readers give back, in one shape

@dataclass
class ReadBlock:
    name: str
    scalars: list       # (tag, value) in file order; a text field's value without its CRs
    loops: list         # (tags, rows)


def gemmi_value(raw):
    # Unquoted ? and . stay as written: as_string would turn them into empty strings.
    if raw[:1] in ("'", '"', ";"):
        return gemmi.cif.as_string(raw).replace("\r", "")
    return raw


def read_with_gemmi(path):
    blocks = []
    for block in gemmi.cif.read(str(path)):
        scalars, loops = [], []
        for item in block:
            if item.pair is not None:
                tag, raw = item.pair
                scalars.append((tag, raw if tag.lower() in UNQUOTED_TAGS else gemmi_value(raw)))
            elif item.loop is not None:
                loop = item.loop
                rows = [[gemmi_value(loop.val(r, c)) for c in range(loop.width())]
                        for r in range(loop.length())]
                loops.append((list(loop.tags), rows))
            else:
                scalars.append(("(a save frame)", ""))
        blocks.append(ReadBlock(block.name, scalars, loops))
    return blocks


def read_with_pycifrw(path):
    blocks = []
    # On an error it prints a trace of its own as well as raising.
    with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(io.StringIO()):
        document = CifFile.ReadCif(str(path), grammar="1.1")
    for name in document.keys():
        block = document[name]
        scalars, loops = [], []
        for entry in block.item_order:
            if isinstance(entry, str):
                scalars.append((entry, str(block[entry]).replace("\r", "")))
            else:
                tags = block.loops[entry]
                columns = [block[tag] if isinstance(block[tag], list) else [block[tag]]
                           for tag in tags]
                rows = [[str(v).replace("\r", "") for v in row] for row in zip(*columns)]
                loops.append((list(tags), rows))
        blocks.append(ReadBlock(name, scalars, loops))
    return blocks


READERS = [("gemmi", read_with_gemmi), ("PyCifRW", read_with_pycifrw)]


# ---------------------------------------------------------------------------------------------
# The comparison

def quoted_value_matches(value, expected):
    """A quoted value reads back as the text; a text field as a line break and its one line."""
    if value == expected:
        return True
    field_line = " " + expected if expected.startswith(";") else expected
    return value == "\n" + field_line


def check_volume(where, value, cell, problems):
    r = cell_radicand(cell)
    if r < -1e-5:
        if value != "?":
            problems.append(f"{where}: _cell_volume is {value!r}, expected ? for an impossible cell")
        return
    if abs(r) <= 1e-5:
        # Flat: the program's rounding decides between ? and a small volume.
        if value != "?" and not re.fullmatch(r"-?\d+\.\d\d", value):
            problems.append(f"{where}: _cell_volume is {value!r} for a flat cell")
        return
    if all(length > 0 for length in cell[:3]):
        expected = gemmi.UnitCell(*cell).volume
    else:   # gemmi's cell wants positive lengths; the program keeps the sign of a b c
        expected = cell[0] * cell[1] * cell[2] * math.sqrt(r)
    if not math.isfinite(expected) or abs(expected) >= 1e8:
        return
    try:
        volume = float(value)
    except ValueError:
        problems.append(f"{where}: _cell_volume is {value!r}, expected about {expected:.2f}")
        return
    # The program's degree-to-radian factor is short by 7.5e-7, which moves the radicand by up
    # to 3e-5: 1e-4 relative covers it unless the cell is nearly flat.
    tolerance = max(1e-4, 2e-5 / r) * abs(expected) + 0.005 + 1e-9
    if abs(volume - expected) > tolerance:
        problems.append(f"{where}: _cell_volume is {value}, gemmi's unit cell gives {expected:.4f}")


def find_space_group(name):
    try:
        return gemmi.find_spacegroup_by_name(name)
    except (ValueError, RuntimeError, UnicodeError):
        return None


def lower(tags):
    return [tag.lower() for tag in tags]


def displacement_column(ref, given):
    """"U", "B" or None for a block, as the program decides it."""
    if given:
        return given
    values = [float(f.split("(")[0]) for f in (atom_fields(a)[7] for a in ref.atoms)
              if CIF_NUMBER.match(f) and len(f) <= 32]
    values = [v for v in values if v > 0]
    if not values:
        return None
    median = statistics.median(values)
    return "U" if median < 0.1 else "B" if median > 0.2 else None


def explicit_items(scalar_tags):
    """The items after the plain ones that an explicit block may have, as (setting's lines
    written, Z and density items written), matching the tags read; None when none match. A symbol
    no table knows gets no setting's lines; Z comes where the sites give it, the density with it
    where it fits its field."""
    for written in (True, False):
        for units in (FORMULA_UNITS_TAGS, FORMULA_UNITS_TAGS[:1], []):
            tags = SCALAR_TAGS + (EXPLICIT_TAGS if written else []) + units + [AUDIT_TAG]
            if scalar_tags == lower(tags):
                return written, units
    return None


def check_explicit_items(where, values, units, problems):
    if units and not re.fullmatch(r"[1-9]\d*", values["_cell_formula_units_z"]):
        problems.append(f"{where}: _cell_formula_units_Z is {values['_cell_formula_units_z']!r}")
    if len(units) > 1 and not re.fullmatch(r"\d+\.\d{3}", values["_exptl_crystal_density_diffrn"]):
        problems.append(f"{where}: _exptl_crystal_density_diffrn is "
                        f"{values['_exptl_crystal_density_diffrn']!r}, not F7.3")
    if not AUDIT_VALUE.match(values[AUDIT_TAG]):
        problems.append(f"{where}: {AUDIT_TAG} is {values[AUDIT_TAG]!r}, not refcif and its version")


def check_block(where, read, ref, problems, explicit=False, displacement=None):
    scalar_tags = lower(tag for tag, _ in read.scalars)
    found = explicit_items(scalar_tags) if explicit else (
        (False, []) if scalar_tags == lower(SCALAR_TAGS) else None)
    if found is None:
        problems.append(f"{where}: items {scalar_tags}, expected {SCALAR_TAGS}"
                        + (f" and with -x {EXPLICIT_TAGS}, {FORMULA_UNITS_TAGS} where given "
                           f"and {AUDIT_TAG}" if explicit else ""))
        return
    written, units = found
    values = {tag.lower(): value for tag, value in read.scalars}
    if explicit:
        check_explicit_items(where, values, units, problems)

    lines = values["_publ_section_title"].split("\n")
    if lines[:1] != [""] or lines[1:] != title_lines(ref.title):
        problems.append(f"{where}: title reads back as {values['_publ_section_title']!r}, "
                        f"expected the lines {title_lines(ref.title)!r}")

    formula = text(normalised_formula(ref.formula))
    if not quoted_value_matches(values["_chemical_formula_sum"], formula):
        problems.append(f"{where}: _chemical_formula_sum is {values['_chemical_formula_sum']!r}, "
                        f"expected {formula!r}")

    for i, tag in enumerate(CELL_TAGS):
        decimals, width = (4, 9) if i < 3 else (3, 7)
        expected = rounded(ref.cell[i], decimals, width)
        value = values[tag.lower()]
        if expected is None:
            ok = value == "*" * width
        else:
            try:
                ok = Decimal(value) == expected
            except InvalidOperation:
                ok = False
        if not ok:
            problems.append(f"{where}: {tag} is {value!r}, expected {expected} "
                            f"(input {ref.cell[i]!r})")

    check_volume(where, values["_cell_volume"], ref.cell, problems)

    space_group = text(ref.space_group.rstrip(b" "))
    value = values["_symmetry_space_group_name_h-m"]
    if not quoted_value_matches(value, space_group):
        problems.append(f"{where}: _symmetry_space_group_name_H-M is {value!r}, "
                        f"expected {space_group!r}")
    group = find_space_group(space_group)
    if group is not None:
        found = find_space_group(value)
        if found is None or found.hall != group.hall:
            problems.append(f"{where}: space group {value!r} does not name {group.hm}")


    column = displacement_column(ref, displacement) if explicit and ref.atoms else None
    atom_tags = ATOM_TAGS + ([TYPE_SYMBOL_TAG] if explicit else []) + \
        ([DISPLACEMENT_TAGS[column], ADP_TYPE_TAG] if column else [])
    # The elements of the type symbols, as the loop of types is to list them.
    types = []
    if explicit and ref.atoms and read.loops and len(read.loops[0][0]) == len(atom_tags):
        for row in read.loops[0][1]:
            if row[8] != "?" and row[8] not in types:
                types.append(row[8])
    expected_loops = ([atom_tags] if ref.atoms else []) + ([OPERATIONS_TAGS] if written else []) \
        + ([ATOM_TYPE_TAGS] if types else [])
    if [lower(tags) for tags, _ in read.loops] != [lower(tags) for tags in expected_loops]:
        problems.append(f"{where}: loops {[tags for tags, _ in read.loops]}, "
                        f"expected {expected_loops}")
        return
    if types and [row[0] for row in read.loops[-1][1]] != types:
        problems.append(f"{where}: _atom_type_symbol {[row[0] for row in read.loops[-1][1]]}, "
                        f"the type symbols give {types}")
    if not ref.atoms:
        return
    rows = read.loops[0][1]
    expected_rows = [atom_fields(atom) for atom in ref.atoms]
    if column:
        kinds = [row[-1] for row in rows]
        if kinds != [ADP_TYPES[column]] * len(rows):
            problems.append(f"{where}: {ADP_TYPE_TAG} {kinds} in a {column} column")
        values = [row[-2] for row in rows]
        expected_values = [row[7] if CIF_NUMBER.match(row[7]) and len(row[7]) <= 32 else "?"
                           for row in expected_rows]
        if values != expected_values:
            problems.append(f"{where}: {DISPLACEMENT_TAGS[column]} {values}, "
                            f"expected {expected_values}")
        rows = [row[:-2] for row in rows]
    if explicit:
        rows = [row[:-1] for row in rows]
    if rows != expected_rows:
        problems.append(f"{where}: atom rows {rows}, expected {expected_rows}")


def check_pair(ref_path, cif_path, label=None, options=None, place=None):
    """Every problem found with one (input, output) pair, as lines of text. `place`: the output
    is the file of -s for that block of the input alone."""
    label = label or str(cif_path)
    options = options or Options()
    try:
        blocks = read_ref(Path(ref_path).read_bytes())
    except RefError as error:
        return [f"{label}: cannot read {ref_path}: {error}"]
    first = place or 1
    if place:
        blocks = blocks[place - 1:place]
    for number, block in enumerate(blocks, 1):
        for line, atom in enumerate(block.atoms, 1):
            if atom_fields(atom) is None:
                return [f"{label}: atom line {line} of block {number} is no clean loop row of "
                        f"{len(ATOM_TAGS)} fields: {atom!r}; pick another fixture or exclude it"]
    problems = []
    for reader, read in READERS:
        try:
            read_blocks = read(cif_path)
        except Exception as error:  # noqa: BLE001 - any failure of a reader is a finding
            message = " ".join(str(error).split())
            problems.append(f"{label}: {reader} rejects the file: {type(error).__name__}: "
                            f"{message[:400]}")
            continue
        names = [b.name.lower() for b in read_blocks]
        if len(set(names)) != len(names):
            problems.append(f"{label}: {reader}: block names repeat: {names}")
        if len(read_blocks) != len(blocks):
            problems.append(f"{label}: {reader} reads {len(read_blocks)} data blocks, "
                            f"the input holds {len(blocks)}")
            continue
        for i, (read_block, ref_block) in enumerate(zip(read_blocks, blocks)):
            where = f"{label}: {reader}: data_{read_block.name}"
            expected_name = f"new{FIRST_BLOCK_NUMBER + first - 1 + i}"
            if options.unique:
                base = re.sub(r"[^A-Za-z0-9._-]", "_", Path(ref_path).stem)[:40]
                expected_name = f"{base}_{first + i}".lower()
            if read_block.name.lower() != expected_name:
                problems.append(f"{where}: expected the name {expected_name}")
            check_block(where, read_block, ref_block, problems, options.explicit,
                        options.displacement)
    return problems


# ---------------------------------------------------------------------------------------------
# Which end-to-end outputs to check

CHECKED_STATUSES = {0, 3}
# Runs with another status ended early or converted nothing: their .cif holds what was written
# before the failure, if anything, and no reading of the input can say where that stopped.

EXCLUDED_CASES = {
    # Its title and formula hold control bytes and bytes that are not UTF-8, which this model
    # does not re-encode.
    "binary_bytes": "its input is binary bytes, which CIF cannot hold, in an atom line too",
    # Windows-1252 and control characters, re-encoded: check_hostile.py models them.
    "text_encodings": "its texts are in Windows-1252 and hold control characters",
    "ascii_codes": "its output is in CIF codes, which check_hostile.py models",
    "explicit_ascii": "its output is in CIF codes, which check_explicit.py reads back",
    # Sized for the room that -B collects in, not for a reader: rows of one form, many times over
    # (explicit_coordinates_of_every_shape gives the readers the coordinates of the second), and
    # fields of Windows-1252 bytes, re-encoded.
    "buffered_short_rows_fill_the_room": "40,000 rows of one form, which other cases hold",
    "explicit_buffered_rows_at_the_end_of_the_room": "110,000 rows of one form, as other cases",
    "buffered_largest_records": "its atom lines are in Windows-1252, re-encoded and quoted",
}

# Outputs that do not sit next to an input of the same name: (case, input, output).
EXTRA_PAIRS = [
    ("default_files_env", "in.ref", "out.cif"),
    ("default_files_zero", "fort.25", "fort.27"),
    ("default_files_blank", "fort.25", "fort.27"),
    ("name_beyond_ascii_environment", "Åsa.ref", "Łódź.cif"),
]


def case_outputs(case_dir, work):
    """The exit status a case expects and the files its run leaves, as run_case.sh sees them: each
    file of expected/dir, and each input of files/ with no copy there, which the run leaves
    unchanged. A case with expected/generate has its expected files written into a folder under
    work; None when that fails."""
    expected = case_dir / "expected"
    if (expected / "generate").is_file():
        expected = Path(work) / case_dir.name
        expected.mkdir()
        source = case_dir.resolve()
        run = subprocess.run(["bash", str(source / "expected" / "generate"), str(source)],
                             cwd=expected, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, check=False)
        if run.returncode != 0:
            print(f"FAIL {case_dir.name}: expected/generate exits with {run.returncode}: "
                  f"{run.stderr.strip()}")
            return None
    status = int((expected / "status").read_text().strip())
    out_dir, files = expected / "dir", {}
    for tree in (case_dir / "files", out_dir):
        if tree.is_dir():
            for path in sorted(tree.rglob("*")):
                relative = path.relative_to(tree)
                stored_too = tree != out_dir and os.path.lexists(out_dir / relative)
                if path.is_file() and not stored_too:
                    files[relative] = path
    return status, files


def case_options(case_dir):
    """The options of the case's REFCIF_OPTIONS (in its env file) and command line that the model
    knows: -x (alone or in a bundle) or --explicit, --displacement=U|B and --unique-names."""
    words = []
    env = case_dir / "env"
    for line in (env.read_text().splitlines() if env.is_file() else []):
        if line.startswith("REFCIF_OPTIONS="):
            words += line.split("=", 1)[1].split()
    args = case_dir / "args"
    words += args.read_text().splitlines() if args.is_file() else []
    options = Options()
    for arg in words:
        if arg == "--":
            break
        if arg == "--explicit" or (arg.startswith("-") and not arg.startswith("--")
                                   and "x" in arg[1:]):
            options.explicit = True
        elif arg.startswith("--displacement="):
            options.displacement = arg.split("=", 1)[1]
        elif arg == "--unique-names":
            options.unique = True
    return options


def runs_explicit(case_dir):
    return case_options(case_dir).explicit


SPLIT_FILE = re.compile(r"^(\d{6,})-.*\.cif$")


def input_of(cif, files):
    """The input an output was converted from, and the block's place for a file of -s: beside it,
    or, written elsewhere with -o, the one input of its name."""
    place = None
    match = SPLIT_FILE.match(cif.name)
    if match and cif.parent.name:
        place, ref_name = int(match.group(1)), cif.parent.name + ".ref"
    else:
        ref_name = cif.with_suffix(".ref").name
    beside = (cif.parent.parent if place else cif.parent) / ref_name
    if beside in files:
        return beside, place
    elsewhere = [path for path in files if path.name == ref_name]
    return (elsewhere[0] if len(elsewhere) == 1 else beside), place


def e2e_pairs(cases_dir, work):
    """(label, input, output) for every case output to check, the notes on what is left out, and
    the number of cases whose expected files could not be written."""
    pairs, notes, broken = [], [], 0
    extra = {}
    for case, ref, cif in EXTRA_PAIRS:
        extra.setdefault(case, []).append((Path(ref), Path(cif)))
    for case_dir in sorted(p for p in Path(cases_dir).iterdir() if p.is_dir()):
        case = case_dir.name
        outputs = case_outputs(case_dir, work)
        if outputs is None:
            broken += 1
            continue
        status, files = outputs
        if status not in CHECKED_STATUSES:
            continue
        if case in EXCLUDED_CASES:
            notes.append(f"excluded {case}: {EXCLUDED_CASES[case]}")
            continue
        places = {}
        names = extra.get(case) or []
        if not names:
            for cif in sorted(files):
                if cif.suffix == ".cif":
                    ref, places[cif] = input_of(cif, files)
                    names.append((ref, cif))
        for ref, cif in names:
            label = f"{case}/{cif}"
            if cif not in files:
                notes.append(f"left out {label}: the run leaves no such file")
                continue
            if files[cif].stat().st_size == 0:
                continue
            before = case_dir / "files" / cif
            if before.is_file() and before.read_bytes() == files[cif].read_bytes():
                notes.append(f"left out {label}: the run did not write it")
                continue
            # A generated case's .cif is read as its model writes it: run_case.sh holds the
            # program's output to that model byte for byte.
            pairs.append((label, files.get(ref, case_dir / "files" / ref), files[cif],
                          case_options(case_dir), places.get(cif)))
    return pairs, notes, broken


def check_all(pairs):
    failed = 0
    for label, ref, cif, *options in pairs:
        if not Path(ref).is_file():
            print(f"FAIL {label}: no input {ref} beside it")
            failed += 1
            continue
        problems = check_pair(ref, cif, label, *options)
        if problems:
            failed += 1
            print(f"FAIL {label}")
            for problem in problems[:20]:
                print(f"  {problem}")
            if len(problems) > 20:
                print(f"  ... and {len(problems) - 20} more")
        else:
            print(f"ok   {label}")
    return failed


def convert(refcif, ref):
    """Converts a copy of REF with `refcif -y` in a temporary directory; checks the result."""
    with tempfile.TemporaryDirectory(prefix="refcif-cif-") as work:
        name = Path(ref).stem
        shutil.copy(ref, Path(work) / f"{name}.ref")
        run = subprocess.run([str(Path(refcif).resolve()), "-y", "-q", name], cwd=work, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, check=False)
        if run.returncode != 0:
            print(f"FAIL refcif -y -q {name} exits with {run.returncode}: {run.stderr.strip()}")
            return 1
        return check_all([(f"{name}.cif (fresh)", Path(work) / f"{name}.ref",
                           Path(work) / f"{name}.cif")])


# Broken copies of case outputs that the check must reject with both readers, or with those
# named: (case, what, old text, new text[, readers]).
MUTATIONS = [
    ("nacl_example", "a cell length off in its last digit", "5.6402\r\n", "5.6403\r\n"),
    ("nacl_example", "a volume off by 1 %", "179.43", "181.22"),
    ("nacl_example", "? for the volume of a real cell", "      179.43", "           ?"),
    ("nacl_example", "a title changed", "NaCl rock salt", "NaCl rock  salt"),
    ("nacl_example", "the formula changed", "'Na Cl'", "'Na Cl2'"),
    ("nacl_example", "another space group", "'F m -3 m'", "'F m -3 c'"),
    ("nacl_example", "an apostrophe that closes the value", "'F m -3 m'", "'F m' -3 m'"),
    ("nacl_example", "an atom field changed", "Cl1 4 b 0.5 ", "Cl1 4 b 0.6 "),
    ("nacl_example", "an atom row lost", "Cl1 4 b 0.5 0.5 0.5 1 0.01", ""),
    # PyCifRW gives quoted and unquoted values alike; only gemmi can see this one.
    ("nacl_example", "a quoted volume", "      179.43", "    '179.43'", ("gemmi",)),
    ("nacl_example", "a stray item", "_cell_volume", "_extra 1\r\n_cell_volume"),
    ("explicit_displacement_per_block", "a displacement written otherwise",
     "2.5e-2 Na 2.5e-2", "2.5e-2 Na 0.025"),
    ("explicit_displacement_per_block", "a U column named B",
     "_atom_site_U_iso_or_equiv\r\n_atom_site_adp_type\r\nNa1",
     "_atom_site_B_iso_or_equiv\r\n_atom_site_adp_type\r\nNa1"),
    ("explicit_displacement_per_block", "a B value said to be U", "O .8 Biso", "O .8 Uiso"),
    ("explicit_nacl_dialogue", "an element left out of the types",
     "_atom_type_symbol\r\nNa\r\nCl\r\n", "_atom_type_symbol\r\nNa\r\n"),
    ("explicit_nacl_dialogue", "the audit line without the version", "'refcif 1.0.0'",
     "'refcif'"),
    ("explicit_nacl_dialogue", "a Z that is no whole number", "units_Z               4",
     "units_Z             4.5"),
    ("blank_line_patterns", "a block name repeated", "data_new7000002", "data_new7000001"),
    ("blank_line_patterns", "a block name out of turn", "data_new7000002", "data_new7000003"),
    ("cif_safety_quoting", "a leading ; in a title left unshifted", "\n ;title", "\n;title"),
    ("impossible_cell_angles", "a volume for an impossible cell", "           ?",
     "        1.00"),
]


def noticed_by(readers, ref, label, options, broken):
    """Whether every one of `readers` finds a fault in the broken output, and the first found."""
    problems = check_pair(ref, broken, label, options)
    missed = [reader for reader in readers
              if not any(p.startswith(f"{label}: {reader}") for p in problems)]
    if missed:
        return False, f"not noticed with {' and '.join(missed)}"
    return True, problems[0].split(": ", 1)[1]


def self_test(cases_dir):
    failed = 0
    with tempfile.TemporaryDirectory(prefix="refcif-cif-") as work:
        mutations = []
        for case, what, old, new, *readers in MUTATIONS:
            readers = readers[0] if readers else [reader for reader, _ in READERS]
            _, files = case_outputs(Path(cases_dir) / case, work)
            options = case_options(Path(cases_dir) / case)
            cif_name = next(path for path in sorted(files) if path.suffix == ".cif")
            ref, cif = files[input_of(cif_name, files)[0]], files[cif_name]
            if check_pair(ref, cif, None, options):
                print(f"FAIL {case}: the unchanged output does not pass")
                failed += 1
                continue
            label = f"{case} with {what}"
            mutations.append((label, cif.read_bytes().decode("utf-8"), old, new,
                              functools.partial(noticed_by, readers, ref, label, options)))
        failed += check_mutations(mutations, work)
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("pairs", nargs="*", metavar="REF CIF")
    parser.add_argument("--e2e-cases", metavar="DIR")
    parser.add_argument("--convert", nargs=2, metavar=("REFCIF", "REF"))
    parser.add_argument("--self-test", metavar="DIR")
    args = parser.parse_args()
    if len(args.pairs) % 2:
        parser.error("inputs and outputs come in pairs")
    failed = check_all([(cif, ref, cif) for ref, cif in zip(args.pairs[::2], args.pairs[1::2])])
    if args.e2e_cases:
        with tempfile.TemporaryDirectory(prefix="refcif-cif-") as work:
            pairs, notes, failed_cases = e2e_pairs(args.e2e_cases, work)
            failed += failed_cases
            if not pairs:
                print(f"FAIL no case output to check under {args.e2e_cases}")
                failed += 1
            failed += check_all(pairs)
        for note in notes:
            print(note)
    if args.convert:
        failed += convert(*args.convert)
    if args.self_test:
        failed += self_test(args.self_test)
    print(f"gemmi {gemmi.__version__}, PyCifRW {importlib.metadata.version('PyCifRW')}: "
          f"{'FAILED' if failed else 'all passed'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
