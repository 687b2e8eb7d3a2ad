#!/usr/bin/python3
"""Reads what -x writes for the readers with the readers of the field, on real structures.

  check_explicit.py REFCIF REF...    convert each REF with -x (and variants of it) and check

- ASCII: every byte of the -x output is ASCII, each title reads back (gemmi) as the input's in
  CIF codes (check_hostile's model of them), and cctbx and cod-tools read every block; with
  --utf8 the titles stay as typed.
- Every displacement read: each row names its kind in _atom_site_adp_type, which Jmol needs to
  take a U at all; Jmol then reads every site's displacement as 100 times the value as written,
  U or B alike (it converts neither), by default and with --displacement=B. The loop
  _atom_type_symbol holds exactly the sites' elements (gemmi, PyCifRW).
- Z and the density: as gemmi and PyCifRW read them, equal to what the structure gives by an
  expansion of our own (check_structures): the least whole Z that brings every element of the
  sites within 1 % of Z times its formula count, and Z formulas of gemmi's atomic weights in the
  cell's volume; cod-tools' cif_cell_contents, given that Z, gives back the formula.
- Space groups by number: each block again with its space-group line as the group's number
  alone ("No. 14"), and as its symbol followed by it ("P 21/c (No. 14)"): the latter writes the
  output of the symbol alone, the former builds the crystal the title names (check_structures'
  judge), or says that the sites cannot tell that setting from the one written.
- Water labels: the water oxygen of a real block relabelled W1, Wat2, Wat(3), WatIV and OW5 is
  O, with the warning that says so but for OW5; in scheelite, whose formula has W, W1 is W.
- No warning about settings the sites cannot tell apart, the composition or short contacts on
  the real structures.

Run it with Debian's /usr/bin/python3 (python3-gemmi, python3-pycifrw, python3-cctbx,
python3-ase, python3-pymatgen, cod-tools, jmol). A reader that is missing fails the run.
"""

import math
import re
import shutil
import subprocess
import sys
import tempfile
import warnings
from pathlib import Path

try:
    import gemmi
    import CifFile
    import iotbx.cif
except ImportError as error:
    sys.exit(f"FAIL: a reader is missing ({error}): install python3-gemmi, python3-pycifrw "
             "and python3-cctbx")

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_hostile  # noqa: E402  (the CIF codes of --ascii)
from check_cif import read_ref  # noqa: E402
from check_outputs import NUMBER, expected_column, read_u_cod  # noqa: E402
from check_structures import INTENDED, check_pair, expand, ref_sites  # noqa: E402

JMOL = Path("/usr/share/jmol/JmolData.jar")
AVOGADRO_PER_CUBIC_ANGSTROM = 0.602214076
FORMULA_UNITS_TOLERANCE = 0.01
# The kinds of warning that real structures must not give.
SILENT = {
    "a setting the sites cannot tell apart": re.compile(r"the sites (and the cell )?fit .* alike"),
    "the composition": re.compile(r"the sites give .* per cell; the formula line says"),
    "short contacts": re.compile(r" apart \(|more pairs of atoms are closer"),
}
failures = []


def fail(text):
    failures.append(text)
    print(f"FAIL {text}")


def convert(binary, ref, folder, *options, name=None):
    """Converts a copy of REF (or of the bytes `ref`) in FOLDER with -y -q and OPTIONS: the CIF,
    the lines of the error stream and the input's blocks."""
    folder.mkdir(parents=True, exist_ok=True)
    data = ref.read_bytes() if isinstance(ref, Path) else ref
    name = name or (ref.stem if isinstance(ref, Path) else "x")
    (folder / f"{name}.ref").write_bytes(data)
    run = subprocess.run([str(binary), "-y", "-q", *options, name], cwd=folder,
                         stdin=subprocess.DEVNULL, capture_output=True, check=False)
    if run.returncode not in (0, 3):
        raise RuntimeError(f"refcif {' '.join(options)} {name} exits with {run.returncode}: "
                           f"{run.stderr.decode(errors='replace').strip()}")
    return folder / f"{name}.cif", run.stderr.decode().splitlines(), read_ref(data)


def block_name(index):
    return f"new{7000001 + index}"


# ---------------------------------------------------------------------------------------------
# ASCII

def cctbx_blocks(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            return len(iotbx.cif.reader(file_path=str(path)).build_crystal_structures())
        except Exception:  # a refusal of the whole file is a finding
            return 0


def check_ascii(binary, refs, work):
    counts = {"blocks": 0, "coded": 0, "cctbx": 0, "cod-tools": 0, "cctbx utf8": 0,
              "cod-tools utf8": 0}
    for ref in refs:
        cif, _, blocks = convert(binary, ref, work / "ascii", "-x")
        data = cif.read_bytes()
        if any(byte >= 0x80 for byte in data):
            fail(f"{ref.name}: -x writes bytes beyond ASCII")
        document = gemmi.cif.read(str(cif))
        for index, block in enumerate(blocks):
            counts["blocks"] += 1
            pieces = check_hostile.title_pieces(block.title, "utf-8", True)
            title = gemmi.cif.as_string(document[block_name(index)].find_value("_publ_section_title"))
            if title.replace("\r", "").split("\n")[1:] != pieces:
                fail(f"{ref.name} {block_name(index)}: title {title!r}, coded {pieces}")
            elif not block.title.isascii():
                counts["coded"] += 1
        counts["cctbx"] += cctbx_blocks(cif)
        counts["cod-tools"] += len(read_u_cod(cif))
        utf8, _, _ = convert(binary, ref, work / "utf8", "-x", "--utf8")
        kept = utf8.read_bytes()
        for block in blocks:
            if not all(piece.encode() in kept
                       for piece in check_hostile.title_pieces(block.title, "utf-8", False)):
                fail(f"{ref.name}: with --utf8 the title {block.title!r} is not kept")
        counts["cctbx utf8"] += cctbx_blocks(utf8)
        counts["cod-tools utf8"] += len(read_u_cod(utf8))
    for reader in ("cctbx", "cod-tools"):
        if counts[reader] != counts["blocks"]:
            fail(f"ascii: {reader} reads {counts[reader]} of {counts['blocks']} blocks")
    print(f"ascii: {counts['blocks']} blocks, every byte ASCII, {counts['coded']} titles in CIF "
          f"codes; read by cctbx {counts['cctbx']}, cod-tools {counts['cod-tools']} (with --utf8 "
          f"cctbx {counts['cctbx utf8']}, cod-tools {counts['cod-tools utf8']})")


# ---------------------------------------------------------------------------------------------
# Every displacement read: the kind of each row, the loop of types, Jmol

def jmol_temperatures(paths):
    """Per file, per model (a block) from 1: the atoms' (label, temperature) as Jmol reads them."""
    script = []
    for k, path in enumerate(paths):
        script += [f'load "{path}";',
                   f'for (var m = 1; m <= {{*}}.model.max; m++) {{ print "JMOL {k} " + m + " " + '
                   '{model=m}.atomName.all.join(",") + " " + {model=m}.temperature.all.join(","); }']
    spt = Path(paths[0]).parent / "temperatures.spt"
    spt.write_text("\n".join(script) + "\n")
    run = subprocess.run(["java", "-jar", str(JMOL), "-n", "-o", "-s", str(spt), "-x"],
                         capture_output=True, text=True, check=False, timeout=280)
    found = [dict() for _ in paths]
    for line in run.stdout.splitlines():
        if line.startswith("JMOL "):
            _, k, model, names, values = (line.split(" ") + ["", ""])[:5]
            found[int(k)][int(model)] = list(zip(names.split(","), map(float, values.split(","))))
    return found


def without_adp_type(path):
    """A copy of an output without the kinds of its rows, as -x wrote it before."""
    copy = path.with_name(f"{path.stem}-no-kind.cif")
    text = path.read_bytes().replace(b"_atom_site_adp_type\r\n", b"")
    copy.write_bytes(re.sub(rb" [UB]iso(?=\r\n| #)", b"", text))
    return copy


def read_as_jmol_should(cif, blocks, temperatures, given=None):
    """The blocks whose every site Jmol reads as 100 times the value as written, of those with a
    displacement column."""
    read, columns = 0, 0
    for index, block in enumerate(blocks):
        if not (given or expected_column(block)):
            continue
        columns += 1
        want = {}
        for atom in block.atoms:
            fields = atom.decode("latin-1").split()
            if len(fields) >= 8 and NUMBER.match(fields[7]):
                want[fields[0]] = 100 * float(fields[7].split("(")[0])
        got = dict(temperatures.get(index + 1, []))
        if all(label in got and math.isclose(got[label], value, rel_tol=1e-4, abs_tol=1e-4)
               for label, value in want.items()):
            read += 1
    return read, columns


def check_types(cif, blocks, label):
    """Each row's kind fits the column, and the loop of types is the sites' elements."""
    gemmi_document = gemmi.cif.read(str(cif))
    pycifrw_document = CifFile.ReadCif(str(cif))
    for index, block in enumerate(blocks):
        name = block_name(index)
        read = gemmi_document[name]
        symbols = [gemmi.cif.as_string(v) for v in read.find_values("_atom_site_type_symbol")]
        elements = sorted(set(symbols) - {"?"})
        for reader, types in (
                ("gemmi", [gemmi.cif.as_string(v) for v in read.find_values("_atom_type_symbol")]),
                ("PyCifRW", pycifrw_document[name].get("_atom_type_symbol", []))):
            types = [types] if isinstance(types, str) else list(types)
            if sorted(types) != elements:
                fail(f"{label} {name}: {reader} reads the types {types}, the sites have {elements}")
        kinds = {gemmi.cif.as_string(v) for v in read.find_values("_atom_site_adp_type")}
        for kind, tag in (("Uiso", "_atom_site_U_iso_or_equiv"), ("Biso", "_atom_site_B_iso_or_equiv")):
            if read.find_values(tag) and kinds != {kind}:
                fail(f"{label} {name}: {tag} with the kinds {sorted(kinds)}")
        if not read.find_values("_atom_site_U_iso_or_equiv") and \
                not read.find_values("_atom_site_B_iso_or_equiv") and kinds:
            fail(f"{label} {name}: kinds {sorted(kinds)} without a displacement column")


def check_displacements(binary, refs, work):
    runs = []
    for ref in refs:
        for given in (None, "B"):
            options = ["-x"] + ([f"--displacement={given}"] if given else [])
            folder = work / f"kinds-{given or 'own'}"
            cif, _, blocks = convert(binary, ref, folder, *options)
            check_types(cif, blocks, f"{ref.name} {' '.join(options)}")
            runs.append((ref, given, cif, blocks))
    read_all = jmol_temperatures([cif for _, _, cif, _ in runs] +
                                 [without_adp_type(cif) for _, _, cif, _ in runs])
    total, without, own = [0, 0], 0, 0
    for k, (ref, given, cif, blocks) in enumerate(runs):
        read, columns = read_as_jmol_should(cif, blocks, read_all[k], given)
        if read != columns:
            fail(f"{ref.name}{' B' if given else ''}: Jmol reads every displacement of {read} "
                 f"of {columns} blocks")
        total[0] += read
        total[1] += columns
        if given is None:
            own += columns
            without += read_as_jmol_should(cif, blocks, read_all[len(runs) + k])[0]
    # The kinds are what Jmol needs: without them it takes every U for 0.
    if own == 0 or without == own:
        fail(f"Jmol reads {without} of {own} blocks without _atom_site_adp_type: the check "
             "proves nothing")
    print(f"kinds: every row's kind and the loop of types as the sites have them; Jmol reads "
          f"every site's displacement in {total[0]} of {total[1]} blocks with a column (each "
          f"block's own, and B), without the kinds in {without} of {own}")


# ---------------------------------------------------------------------------------------------
# Z and the density

def formula_counts(formula):
    counts = {}
    for symbol, count in re.findall(r"([A-Z][a-z]?)(\d*\.?\d*)", formula):
        counts[symbol] = counts.get(symbol, 0) + (float(count) if count else 1.0)
    return counts


def site_content(block, setting):
    """Per element: each site's images in the cell (our own expansion) times its occupancy."""
    content = {}
    for site, atom in zip(ref_sites(block), block.atoms):
        images, _ = expand([site], setting, block.cell)
        occupancy = float(atom.decode("latin-1").split()[6].split("(")[0])
        content[site.element] = content.get(site.element, 0) + len(images) * occupancy
    return content


def expected_formula_units(content, formula):
    """The least whole Z that brings every element within 1 % of Z times its formula count (H
    and D of the formula that no site has left out), or None."""
    compared = {e: f for e, f in formula.items() if e in content or e not in ("H", "D")}
    if set(content) - set(compared):
        return None
    for z in range(1, 10001):
        if all(abs(content.get(e, 0) - z * f) <= FORMULA_UNITS_TOLERANCE * z * f
               for e, f in compared.items()):
            return z
    return None


def cell_contents_cod(path):
    """cif_cell_contents' formula of each block (the cell's content over its Z), in order."""
    run = subprocess.run(["cif_cell_contents", "-c", str(path)], capture_output=True, text=True,
                         check=False)
    return [formula_counts(line) for line in run.stdout.splitlines()]


def check_formula_units(binary, refs, work):
    given = same_density = cod_same = 0
    blocks_seen = 0
    for ref in refs:
        cif, _, blocks = convert(binary, ref, work / "units", "-x")
        gemmi_document = gemmi.cif.read(str(cif))
        pycifrw_document = CifFile.ReadCif(str(cif))
        cod = cell_contents_cod(cif)
        if len(cod) != len(blocks):
            fail(f"{ref.name}: cif_cell_contents gives {len(cod)} formulas for {len(blocks)} blocks")
        for index, block in enumerate(blocks):
            blocks_seen += 1
            name = block_name(index)
            read = gemmi_document[name]
            setting = gemmi.cif.as_string(read.find_value("_space_group_name_H-M_alt"))
            formula = formula_counts(block.formula.decode())
            z = expected_formula_units(site_content(block, setting), formula)
            for reader, value in (("gemmi", read.find_value("_cell_formula_units_Z")),
                                  ("PyCifRW", pycifrw_document[name].get("_cell_formula_units_Z"))):
                if (int(value) if value else None) != z:
                    fail(f"{ref.name} {name}: {reader} reads Z {value}, the sites give {z}")
            if z is None:
                continue
            given += 1
            weight = sum(count * gemmi.Element(e).weight for e, count in formula.items())
            volume = gemmi.UnitCell(*block.cell).volume
            density = z * weight / (AVOGADRO_PER_CUBIC_ANGSTROM * volume)
            for reader, value in (("gemmi", read.find_value("_exptl_crystal_density_diffrn")),
                                  ("PyCifRW",
                                   pycifrw_document[name].get("_exptl_crystal_density_diffrn"))):
                # gemmi's weights and the volume as written differ from ours in the fourth digit.
                if value is None or not math.isclose(float(value), density, rel_tol=1e-3,
                                                     abs_tol=1e-3):
                    fail(f"{ref.name} {name}: {reader} reads the density {value}, "
                         f"the structure gives {density:.4f}")
                    break
            else:
                same_density += 1
            located = {e: f for e, f in formula.items() if e not in ("H", "D") or
                       e in cod[index]} if index < len(cod) else {}
            if index < len(cod) and set(cod[index]) == set(located) and all(
                    math.isclose(cod[index][e], f, rel_tol=FORMULA_UNITS_TOLERANCE)
                    for e, f in located.items()):
                cod_same += 1
            else:
                fail(f"{ref.name} {name}: cif_cell_contents gives {cod[index] if index < len(cod) else None} "
                     f"with Z {z}, the formula line {formula}")
    print(f"formula units: {blocks_seen} blocks, Z given in {given} as the sites give it, the "
          f"density the structure's in {same_density}; cod-tools' cell contents over Z the "
          f"formula in {cod_same}")


# ---------------------------------------------------------------------------------------------
# Space groups by number

def with_space_group_lines(data, blocks, line_of):
    """The input with each block's space-group line replaced by line_of(index, line): the first
    line after the title, the formula and the cell's first line that reads as it."""
    parts = re.split(rb"(\n[ \t]*\n)", data)
    index = 0
    for k, part in enumerate(parts):
        if k % 2 or not part.strip():
            continue
        lines = part.split(b"\n")
        first = next(i for i, line in enumerate(lines) if line.strip())
        at = next(i for i in range(first + 3, len(lines))
                  if lines[i].rstrip() == blocks[index].space_group.rstrip())
        lines[at] = line_of(index, lines[at].rstrip())
        parts[k] = b"\n".join(lines)
        index += 1
    return b"".join(parts)


def named_alike(errors, name, setting):
    """Whether a warning of block `name` says that the sites cannot tell `setting` from others."""
    wanted = gemmi.find_spacegroup_by_name(setting)
    for line in errors:
        found = re.search(r"fit (.*?) alike", line)
        if found and f"(data_{name})" in line:
            for candidate in re.split(r", | and ", found.group(1)):
                group = gemmi.find_spacegroup_by_name(candidate)
                if group is not None and group.hall == wanted.hall:
                    return True
    return False


def misfit_said(errors, name):
    """Whether a warning of block `name` says that a site's multiplicity does not fit."""
    return any(f"(data_{name})" in line and re.search(r"has multiplicity \d+, its position gives", line)
               for line in errors)


def check_numbers(binary, refs, work):
    same = built = said = misfit = blocks_seen = 0
    symmetry_line = re.compile(rb"_symmetry_space_group_name_H-M .*\r\n")
    for ref in refs:
        data = ref.read_bytes()
        plain, plain_errors, blocks = convert(binary, ref, work / "symbol", "-x")
        document = gemmi.cif.read(str(plain))
        numbers = [gemmi.cif.as_string(document[block_name(i)].find_value(
            "_symmetry_Int_Tables_number")) for i in range(len(blocks))]
        both, both_errors, _ = convert(
            binary, with_space_group_lines(data, blocks,
                                           lambda i, line: line + f" (No. {numbers[i]})".encode()),
            work / "both", "-x", name=ref.stem)
        # The symbol and its number: the output of the symbol alone but for the line as typed.
        if symmetry_line.sub(b"", both.read_bytes()) == symmetry_line.sub(b"", plain.read_bytes()) \
                and both_errors == plain_errors:
            same += len(blocks)
        else:
            fail(f"{ref.name}: a symbol followed by its number writes another output")
        alone, alone_errors, _ = convert(
            binary, with_space_group_lines(data, blocks, lambda i, _: f"No. {numbers[i]}".encode()),
            work / "alone", "-x", name=ref.stem)
        written = gemmi.cif.read(str(alone))
        results = check_pair(work / "alone" / f"{ref.stem}.ref", alone)
        for index, (block, result) in enumerate(zip(blocks, results)):
            blocks_seen += 1
            name = block_name(index)
            intended = INTENDED.search(block.title)
            setting = intended.group(1).decode() if intended else gemmi.cif.as_string(
                document[name].find_value("_space_group_name_H-M_alt"))
            if not result.problems:
                built += 1
            elif named_alike(alone_errors, name, setting):
                said += 1
            elif misfit_said(alone_errors, name):
                # A centred cell of group 1 or 2 (C -1, I -1) is none of the tables' settings of
                # the number: its sites do not fit, which is said at their lines.
                misfit += 1
            else:
                fail(f"{ref.name} {name}: 'No. {numbers[index]}' writes "
                     f"{gemmi.cif.as_string(written[name].find_value('_space_group_name_H-M_alt'))}"
                     f", not {setting}, without a word: {'; '.join(result.problems)}")
    print(f"numbers: {blocks_seen} blocks; the number alone builds the crystal of the title in "
          f"{built}, says the settings its sites cannot tell apart in {said} and that its sites "
          f"fit none of the number's settings in {misfit}; the symbol and its number write the "
          f"symbol's output in {same}")


# ---------------------------------------------------------------------------------------------
# Water labels, and the warnings that real structures must not give

WATER_LABELS = ["W1", "Wat2", "Wat(3)", "WatIV", "OW5"]


def check_water_labels(binary, refs, work):
    blocks_text = [b for ref in refs for b in re.split(rb"\n\s*\n", ref.read_bytes()) if b.strip()]
    water = next(b for b in blocks_text if b"\nOW1 " in b)
    scheelite = next(b for b in blocks_text if b"\nW1 " in b and b"\nCa W O4" in b)
    variants = [water.replace(b"\nOW1 ", f"\n{label} ".encode()) for label in WATER_LABELS]
    cif, errors, blocks = convert(binary, b"\n\n".join(variants + [scheelite]) + b"\n",
                                  work / "water", "-x")
    document = gemmi.cif.read(str(cif))
    for index, label in enumerate(WATER_LABELS + ["W1"]):
        read = document[block_name(index)]
        table = read.find("_atom_site_", ["label", "type_symbol"])
        types = {row.str(0): row.str(1) for row in table}
        want = "W" if index == len(WATER_LABELS) else "O"
        if types.get(label) != want:
            fail(f"water labels: {label} is {types.get(label)}, not {want}")
        said = [e for e in errors if f"the label '{label}': its type symbol is O, taken as a water "
                f"molecule's oxygen (data_{block_name(index)})" in e]
        if bool(said) != (want == "O" and not label.startswith("O")):
            fail(f"water labels: {label} warned {said}")
    print(f"water labels: {', '.join(WATER_LABELS)} are O (said but for OW5), W1 of scheelite "
          f"is W")


def check_silence(binary, refs, work):
    blocks_seen = 0
    for ref in refs:
        _, errors, blocks = convert(binary, ref, work / "silence", "-x")
        blocks_seen += len(blocks)
        for line in errors:
            kinds = [kind for kind, pattern in SILENT.items() if pattern.search(line)]
            if kinds:
                fail(f"{ref.name}: a warning about {kinds[0]}: {line}")
            else:
                print(f"note {ref.name}: {line}")
    print(f"warnings: none about {', '.join(SILENT)} in {blocks_seen} blocks")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    if not JMOL.is_file() or not shutil.which("java"):
        sys.exit(f"FAIL: Jmol is missing ({JMOL}): install jmol")
    binary = Path(sys.argv[1]).resolve()
    refs = [Path(r).resolve() for r in sys.argv[2:]]
    with tempfile.TemporaryDirectory(prefix="refcif-explicit-") as work:
        work = Path(work)
        check_ascii(binary, refs, work)
        check_displacements(binary, refs, work)
        check_formula_units(binary, refs, work)
        check_numbers(binary, refs, work)
        check_water_labels(binary, refs, work)
        check_silence(binary, refs, work)
    if failures:
        sys.exit(f"{len(failures)} failures")
    print("ok")


if __name__ == "__main__":
    main()
