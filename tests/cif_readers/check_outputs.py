#!/usr/bin/python3
"""Reads back what the output options give, with the readers of the field, on real structures.

  check_outputs.py REFCIF REF...    convert each REF and check, printing what each reader read

- The displacement column of -x: per block U or B by the median of its positive values (our own
  median, from the .ref), and every site's displacement as gemmi, cctbx and cod-tools read it
  (cod-tools' cif_fillcell carries U only: for a B block its cif_filter must know the tag).
- -s with -o: one file per block in OUT/NAME/, named by place and title, each read by gemmi,
  ASE and pymatgen as the same crystal as the block (check_structures' judge) and by OpenBabel
  as one structure with the block's cell.
- --unique-names: the outputs of all the REFs joined with cat, read whole by gemmi, PyCifRW,
  cctbx and pymatgen, one structure per block; the same join without it is refused by gemmi.
- REFCIF_OPTIONS in the dialogue: the name typed at the prompt converted with the variable's
  options.

Run it with Debian's /usr/bin/python3 (python3-gemmi, python3-ase, python3-pymatgen,
python3-pycifrw, python3-cctbx, python3-openbabel, cod-tools). A reader that is missing fails
the run. cif2cell is no Debian package and is not checked.
"""

import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import warnings
from pathlib import Path

try:
    import gemmi
    import ase.io
    import CifFile
    import iotbx.cif
    from openbabel import openbabel
    from pymatgen.io.cif import CifParser
except ImportError as error:
    sys.exit(f"FAIL: a reader is missing ({error}): install python3-gemmi, python3-ase, "
             "python3-pymatgen, python3-pycifrw, python3-cctbx and python3-openbabel")

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_cif import read_ref  # noqa: E402
from check_structures import expand, judge, read_all, ref_sites, INTENDED  # noqa: E402
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "records"))
import derive_latin_letters  # noqa: E402  (the split names' letters, from the Unicode database)

NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?(\(\d+\))?$")
B_PER_U = 8 * math.pi ** 2
failures = []


def fail(text):
    failures.append(text)
    print(f"FAIL {text}")


def refcif(binary, folder, *arguments, stdin=None, env=None):
    run = subprocess.run([str(binary), *arguments], cwd=folder, input=stdin, capture_output=True,
                         env=env, check=False)
    if run.returncode not in (0, 3):
        raise RuntimeError(f"refcif {' '.join(arguments)} exits with {run.returncode}: "
                           f"{run.stderr.decode(errors='replace').strip()}")
    return run


def eighth(atom):
    fields = atom.decode("latin-1").split()
    return fields[7] if len(fields) >= 8 else ""


def value(field):
    return float(field.split("(")[0])


def expected_column(block):
    """'U', 'B' or None, by the median of the positive numbers of the eighth fields."""
    values = [value(f) for f in map(eighth, block.atoms) if NUMBER.match(f) and value(f) > 0]
    if not values:
        return None
    median = statistics.median(values)
    return "U" if median < 0.1 else "B" if median > 0.2 else None


def expected_u(block, column):
    """Per label the U a reader should give: the field itself, or B / 8 pi^2."""
    out = {}
    for atom in block.atoms:
        label, field = atom.decode("latin-1").split()[0], eighth(atom)
        if NUMBER.match(field):
            out[label] = value(field) / (1 if column == "U" else B_PER_U)
    return out


def same(a, b):
    return a is not None and abs(a - b) <= 1e-6 * max(1.0, abs(b))


def read_u_gemmi(path):
    out = {}
    for block in gemmi.cif.read(str(path)):
        small = gemmi.make_small_structure_from_block(block)
        out[block.name] = {site.label: site.u_iso for site in small.sites}
    return out


def read_u_cctbx(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        structures = iotbx.cif.reader(file_path=str(path)).build_crystal_structures()
    return {name: {s.label: s.u_iso for s in xs.scatterers()} for name, xs in structures.items()}


def read_u_cod(path):
    """The U of each site of the unit cell that cif_fillcell writes, by its original label."""
    run = subprocess.run(["cif_fillcell", str(path)], capture_output=True, check=False)
    out = {}
    for block in gemmi.cif.read_string(run.stdout.decode("utf-8", "replace")):
        table = block.find("_atom_site_", ["label", "?U_iso_or_equiv"])
        sites = {}
        for row in table:
            label = row.str(0).split("_")[0]
            sites[label] = float(row.str(1)) if row.has(1) and NUMBER.match(row[1]) else None
        out[block.name.removesuffix("_cif_fillcell")] = sites
    return out


def unknown_tags_cod(path):
    run = subprocess.run(["cif_filter", str(path)], capture_output=True, check=False)
    return [line for line in run.stderr.decode(errors="replace").splitlines()
            if "not recognised" in line and "iso_or_equiv" in line]


def check_displacement(binary, refs, work, given=None):
    """`given`: the column of --displacement, else each block's own."""
    counts = {"gemmi": 0, "cctbx": 0, "cod-tools": 0}
    blocks = 0
    for ref in refs:
        folder = work / "displacement"
        folder.mkdir(exist_ok=True)
        shutil.copy(ref, folder)
        options = [f"--displacement={given}"] if given else []
        refcif(binary, folder, "-y", "-q", "-x", *options, ref.stem)
        cif = folder / f"{ref.stem}.cif"
        readers = {"gemmi": read_u_gemmi(cif), "cctbx": read_u_cctbx(cif), "cod-tools": read_u_cod(cif)}
        document = gemmi.cif.read(str(cif))
        for index, block in enumerate(read_ref(ref.read_bytes())):
            blocks += 1
            name = f"new{7000001 + index}"
            column = given or expected_column(block)
            written = [c for c in "UB" if document[name].find_values(f"_atom_site_{c}_iso_or_equiv")]
            if written != ([column] if column else []):
                fail(f"{ref.name} {name}: column {written}, the median gives {column}")
                continue
            if column is None:
                continue
            want = expected_u(block, column)
            for reader, got in readers.items():
                if reader == "cod-tools" and column == "B":
                    # cif_fillcell drops B; the tag must at least be one cod-tools knows.
                    ok = not unknown_tags_cod(cif)
                else:
                    sites = got.get(name, {})
                    ok = all(same(sites.get(label), u) for label, u in want.items())
                if ok:
                    counts[reader] += 1
                else:
                    fail(f"{ref.name} {name}: {reader} reads {got.get(name)}, not {want}")
    print(f"displacement{' ' + given if given else ''}: {blocks} blocks; the displacement of every site read back by " +
          ", ".join(f"{reader} in {n}" for reader, n in counts.items()))


def split_name(place, title):
    """The block's file: the title read as its line is (UTF-8, else Windows-1252), its Latin
    letters folded to ASCII as the Unicode database has them, other runs as one "_", cut at a "_"
    within 40 characters (a longer first word at 40)."""
    try:
        text = title.decode("utf-8")
    except UnicodeDecodeError:
        text = title.decode("cp1252", "replace")
    text = "".join(c if c.isascii() else (derive_latin_letters.folded(ord(c))
                                          if 0xC0 <= ord(c) <= 0x17F else "") or "\0"
                   for c in text)
    part = re.sub(r"[^A-Za-z0-9.\-]+", "_", text).strip("_")
    if len(part) > 40:
        gap = 40 if part[40] == "_" else part.rfind("_", 0, 40)
        part = part[:gap if gap > 0 else 40]
    return f"{place:06d}-{part or 'untitled'}.cif"


def openbabel_structures(path):
    """The structures OpenBabel reads from a file, each as its cell lengths."""
    conversion = openbabel.OBConversion()
    conversion.SetInFormat("cif")
    molecule = openbabel.OBMol()
    found = []
    more = conversion.ReadFile(molecule, str(path))
    while more:
        cell = openbabel.toUnitCell(molecule.GetData(openbabel.UnitCell)) if molecule.HasData(
            openbabel.UnitCell) else None
        found.append((cell.GetA(), cell.GetB(), cell.GetC()) if cell else None)
        molecule = openbabel.OBMol()
        more = conversion.Read(molecule)
    return found


def check_split(binary, refs, work):
    counts = {"gemmi": 0, "ASE": 0, "pymatgen": 0, "OpenBabel": 0}
    files = 0
    openbabel.obErrorLog.SetOutputLevel(0)
    for ref in refs:
        source = work / "split-input"
        out = work / "split-output"
        source.mkdir(exist_ok=True)
        out.mkdir(exist_ok=True)
        shutil.copy(ref, source)
        refcif(binary, source, "-y", "-q", "-x", "-s", "-o", str(out), ref.stem)
        folder = out / ref.stem
        blocks = read_ref(ref.read_bytes())
        titles = [b.title if b.title != b"unknown" else b"" for b in blocks]
        expected = [split_name(i + 1, t) for i, t in enumerate(titles)]
        found = sorted(p.name for p in folder.iterdir())
        if found != expected:
            fail(f"{ref.name}: split files {found}, expected {expected}")
            continue
        if (source / f"{ref.stem}.cif").exists() or not (out / f"{ref.stem}.err").exists():
            fail(f"{ref.name}: the .cif or .err of -s -o is not as it should be")
        for block, file_name in zip(blocks, expected):
            files += 1
            path = folder / file_name
            setting = INTENDED.search(block.title)
            written = gemmi.cif.read(str(path))
            if len(written) != 1:
                fail(f"{file_name}: {len(written)} blocks")
                continue
            setting = setting.group(1).decode() if setting else gemmi.cif.as_string(
                written[0].find_value("_space_group_name_H-M_alt"))
            group = gemmi.find_spacegroup_by_name(setting)
            atoms, _ = expand(ref_sites(block), setting, block.cell)
            for reader, built in read_all(path).items():
                finding = judge(next(iter(built.values()), None), group.number, atoms, block.cell) \
                    if len(built) == 1 else f"{len(built)} blocks"
                if finding == "ok":
                    counts[reader] += 1
                else:
                    fail(f"{file_name}: {reader}: {finding}")
            # ase.io.read gives the last block of a file, which must be this one.
            last = ase.io.read(str(path))
            if len(last) < len(block.atoms):
                fail(f"{file_name}: ase.io.read gives {len(last)} atoms")
            babel = openbabel_structures(path)
            if len(babel) == 1 and babel[0] and all(abs(x - y) < 1e-3 for x, y in zip(babel[0], block.cell)):
                counts["OpenBabel"] += 1
            else:
                fail(f"{file_name}: OpenBabel reads {babel}")
    print(f"split: {files} files, one per block; read as that one structure by " +
          ", ".join(f"{reader} {n}" for reader, n in counts.items()))


def check_joined(binary, refs, work):
    folder = work / "joined"
    folder.mkdir(exist_ok=True)
    blocks = 0
    for options, joined_name in ((["--unique-names"], "joined.cif"), ([], "plain.cif")):
        parts = []
        for ref in refs:
            shutil.copy(ref, folder)
            refcif(binary, folder, "-y", "-q", "-x", *options, ref.stem)
            parts.append((folder / f"{ref.stem}.cif").read_bytes())
        (folder / joined_name).write_bytes(b"".join(parts))
    blocks = sum(len(read_ref(ref.read_bytes())) for ref in refs)
    joined = folder / "joined.cif"
    found = {}
    try:
        found["gemmi"] = len(gemmi.cif.read(str(joined)))
    except Exception as error:
        found["gemmi"] = f"refused: {error}"
    try:
        found["PyCifRW"] = len(CifFile.ReadCif(str(joined)).keys())
    except Exception as error:
        found["PyCifRW"] = f"refused: {error}"
    found["cctbx"] = len(read_u_cctbx(joined))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        parser = CifParser(str(joined))
        parse = getattr(parser, "parse_structures", None) or parser.get_structures
        found["pymatgen"] = len(parse(primitive=False))
    for reader, n in found.items():
        if n != blocks:
            fail(f"joined with --unique-names: {reader} gives {n} of {blocks} structures")
    try:
        gemmi.cif.read(str(folder / "plain.cif"))
        if len(refs) > 1:
            fail("joined without --unique-names: gemmi reads it, so the check proves nothing")
    except Exception:
        pass
    print(f"joined: {len(refs)} outputs, {blocks} blocks; " +
          ", ".join(f"{reader} {n}" for reader, n in found.items()))


def check_dialogue(binary, refs, work):
    folder = work / "dialogue"
    folder.mkdir(exist_ok=True)
    ref = refs[0]
    shutil.copy(ref, folder)
    env = dict(os.environ, REFCIF_OPTIONS="-x -s --unique-names -y")
    refcif(binary, folder, stdin=f"{ref.stem}\n".encode(), env=env)
    blocks = read_ref(ref.read_bytes())
    files = sorted((folder / ref.stem).iterdir())
    names = [gemmi.cif.read(str(f))[0].name for f in files]
    want = [f"{ref.stem}_{i + 1}" for i in range(len(blocks))]
    if names != want:
        fail(f"dialogue with REFCIF_OPTIONS: blocks {names}, expected {want}")
    loops = [bool(gemmi.cif.read(str(f))[0].find_values("_atom_site_type_symbol")) for f in files]
    if not all(loops):
        fail("dialogue with REFCIF_OPTIONS: a file without the -x columns")
    print(f"dialogue: the typed name {ref.stem} with REFCIF_OPTIONS gives {len(files)} files, "
          f"blocks {names[0]} to {names[-1]}")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binary = Path(sys.argv[1]).resolve()
    refs = [Path(r).resolve() for r in sys.argv[2:]]
    with tempfile.TemporaryDirectory(prefix="refcif-outputs-") as work:
        work = Path(work)
        check_displacement(binary, refs, work)
        check_displacement(binary, refs, work, "B")
        check_split(binary, refs, work)
        check_joined(binary, refs, work)
        check_dialogue(binary, refs, work)
    if failures:
        sys.exit(f"{len(failures)} failures")
    print("ok")


if __name__ == "__main__":
    main()
