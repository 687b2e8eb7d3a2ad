#!/usr/bin/python3
"""Asks three crystal readers, gemmi, ASE and pymatgen, which crystal each data block of a CIF
describes, and compares it with the crystal of the .ref block it was converted from.

  check_structures.py REF CIF                   check a CIF written with explicit symmetry
  check_structures.py --convert REFCIF REF...   convert each REF with refcif -x and without it;
                                                check the first, and print both side by side
  check_structures.py --self-test REFCIF REF    make sure broken copies of the output fail

A block passes when each reader builds it, and in all three: the space group of the operations
the reader applied has the same number, the conventional cell holds as many atoms as the atom
lines' multiplicities add up to, and the atoms stand where an orbit expansion of our own puts
them, element by element (closer than 0.05, modulo lattice translations; a wrong origin can keep
the count right). Our expansion uses the setting a title names between braces, "{F d -3 m:2}",
or else the one the CIF names, and it must give each atom line its multiplicity. The written
setting must be the one the title names, and each atom's type symbol the element its label
starts with.

Run it with Debian's /usr/bin/python3: python3-gemmi, python3-ase and python3-pymatgen are
packaged for it. A reader that cannot be imported fails the run.
"""

import argparse
import contextlib
import io
import re
import shutil
import subprocess
import sys
import tempfile
import warnings
from dataclasses import dataclass, field
from fractions import Fraction
from pathlib import Path

try:
    import numpy as np
    import gemmi
    import ase
    import ase.io.cif
    import pymatgen.core
    from pymatgen.io.cif import CifParser
except ImportError as error:
    sys.exit(f"FAIL: a crystal reader is missing ({error}); install python3-gemmi, python3-ase and "
             f"python3-pymatgen and run this with /usr/bin/python3 (this is {sys.executable})")

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_cif import read_ref  # noqa: E402  (the .ref reader the CIF check uses)
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from mutations import check_mutations  # noqa: E402  (the loop every check's self-test runs)

SAME_SITE = 0.05          # in the cell's length unit
READERS = ("gemmi", "ASE", "pymatgen")
INTENDED = re.compile(rb"\{([^{}]+)\}")
ELEMENTS = {gemmi.Element(n).name.upper() for n in range(1, 119)} | {"D", "T"}


# ---------------------------------------------------------------------------------------------
# The crystal of a .ref block, by our own expansion

def metric(cell):
    a, b, c, alpha, beta, gamma = cell
    ca, cb, cg = np.cos(np.radians([alpha, beta, gamma]))
    return np.array([[a * a, a * b * cg, a * c * cb],
                     [a * b * cg, b * b, b * c * ca],
                     [a * c * cb, b * c * ca, c * c]])


def close(g, p, q):
    d = np.asarray(p, float) - np.asarray(q, float)
    d -= np.round(d)
    return float(d @ g @ d) < SAME_SITE * SAME_SITE


NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?(\(\d+\))?\Z")


def number(text):
    if not NUMBER.match(text):
        return None
    return float(text.split("(")[0])


def formula_elements(formula):
    return [symbol.upper() for symbol in re.findall(r"[A-Z][a-z]?", formula)]


def label_element(label, formula):
    """The longest leading letters of the label that name an element of the formula, else any."""
    letters = re.match(r"[A-Za-z]{0,2}", label).group(0)
    for names in (formula_elements(formula), ELEMENTS):
        for length in range(len(letters), 0, -1):
            if letters[:length].upper() in names:
                return letters[:length].capitalize()
    return "?"


@dataclass
class Site:
    label: str
    multiplicity: int
    position: tuple
    element: str


def ref_sites(block):
    formula = block.formula.decode("latin-1")
    sites = []
    for atom in block.atoms:
        fields = atom.decode("latin-1").split()
        xyz = [number(f) for f in fields[3:6]]
        if len(fields) < 6 or not fields[1].isdigit() or None in xyz:
            raise ValueError(f"atom line {atom!r} gives no position")
        sites.append(Site(fields[0], int(fields[1]), tuple(xyz), label_element(fields[0], formula)))
    return sites


def expand(sites, setting, cell):
    """Every atom of the conventional cell: (element, fractional position), and the lines whose
    orbit is not their multiplicity."""
    group = gemmi.find_spacegroup_by_name(setting)
    g = metric(cell)
    atoms, wrong = [], []
    for site in sites:
        images = []
        for op in group.operations():
            p = np.array(op.apply_to_xyz(list(site.position))) % 1.0
            if not any(close(g, p, q) for q in images):
                images.append(p)
        if len(images) != site.multiplicity:
            wrong.append(f"{site.label} gives {len(images)}, not {site.multiplicity}")
        atoms += [(site.element, p) for p in images]
    return atoms, wrong


# ---------------------------------------------------------------------------------------------
# What each reader builds

@dataclass
class Built:
    number: object = None        # of the space group whose operations the reader applied
    atoms: list = field(default_factory=list)   # (element, fractional position)
    refused: str = ""


def group_of_operations(rotations, translations):
    """The table's space group with exactly these operations, or None."""
    triplets = set()  # ASE lists each operation of a centrosymmetric group twice
    for rot, tran in zip(rotations, translations):
        rows = []
        for i in range(3):
            terms = "".join(f"{'+' if r > 0 else '-'}{'xyz'[j]}" for j, r in enumerate(np.rint(rot[i]).astype(int)) if r)
            t = Fraction(float(tran[i]) % 1.0).limit_denominator(24)
            rows.append(terms + (f"+{t}" if t else ""))
        triplets.add(",".join(rows))
    try:
        ops = gemmi.GroupOps([gemmi.Op(t) for t in sorted(triplets)])
        sg = gemmi.find_spacegroup_by_ops(ops)
    except (RuntimeError, ValueError):
        return None
    return sg.number if sg else None


def read_gemmi(path):
    built = {}
    for block in gemmi.cif.read(str(path)):
        try:
            small = gemmi.make_small_structure_from_block(block)
            sg = small.find_spacegroup()
            atoms = [(s.element.name, np.array([s.fract.x, s.fract.y, s.fract.z]))
                     for s in small.get_all_unit_cell_sites()]
            built[block.name] = Built(sg.number if sg else None, atoms)
        except Exception as error:  # a reader's refusal is a finding, not a crash
            built[block.name] = Built(refused=f"{type(error).__name__}")
    return built


def read_ase(path):
    built = {}
    with open(path) as text:
        blocks = list(ase.io.cif.parse_cif(text))
    for block in blocks:
        try:
            atoms = block.get_atoms()
            sg = atoms.info["spacegroup"]
            rotations, translations = zip(*sg.get_symop())
            positions = atoms.get_scaled_positions(wrap=True)
            built[block.name] = Built(group_of_operations(rotations, translations),
                                      list(zip(atoms.get_chemical_symbols(), positions)))
        except Exception as error:
            built[block.name] = Built(refused=f"{type(error).__name__}")
    return built


def read_pymatgen(path):
    built = {}
    with contextlib.redirect_stderr(io.StringIO()):
        parser = CifParser(str(path))
    for name, data in parser._cif.data.items():
        try:
            structure = parser._get_structure(data, primitive=False, symmetrized=False)
            if structure is None:
                raise ValueError("no structure")
            ops = parser.symmetry_operations
            number = group_of_operations([op.rotation_matrix for op in ops],
                                         [op.translation_vector for op in ops])
            atoms = []
            for site in structure:
                for species in site.species:
                    atoms.append((getattr(species, "symbol", str(species)), site.frac_coords % 1.0))
            built[name] = Built(number, atoms)
        except Exception as error:
            built[name] = Built(refused=f"{type(error).__name__}")
    return built


def read_all(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return {"gemmi": read_gemmi(path), "ASE": read_ase(path), "pymatgen": read_pymatgen(path)}


def same_atoms(g, expected, got):
    left = list(got)
    for element, p in expected:
        for i, (other, q) in enumerate(left):
            if other == element and close(g, p, q):
                del left[i]
                break
        else:
            return False
    return not left


def judge(built, number, expected, cell):
    """A short finding for one reader's block: "ok", or what is wrong."""
    if built is None:
        return "no block"
    if built.refused:
        return f"refused ({built.refused})"
    problems = []
    if built.number != number:
        problems.append(f"group {built.number or '?'}")
    if len(built.atoms) != len(expected):
        problems.append(f"{len(built.atoms)} atoms")
    elif not same_atoms(metric(cell), expected, built.atoms):
        elements = sorted(e for e, _ in built.atoms) == sorted(e for e, _ in expected)
        problems.append("positions" if elements else "composition")
    return ", ".join(problems) or "ok"


# ---------------------------------------------------------------------------------------------
# One pair, and the comparison

@dataclass
class BlockResult:
    name: str
    title: str
    symbol: str
    setting: str
    findings: dict                  # reader -> finding for the explicit output
    problems: list                  # what fails the block
    plain: dict = field(default_factory=dict)   # reader -> finding for today's output


def cif_items(path):
    """Per block: the setting written and the type symbols, read with gemmi's CIF parser."""
    items = {}
    for block in gemmi.cif.read(str(path)):
        setting = block.find_value("_space_group_name_H-M_alt")
        types = list(block.find_values("_atom_site_type_symbol"))
        items[block.name] = (gemmi.cif.as_string(setting) if setting else None,
                             [gemmi.cif.as_string(t) for t in types])
    return items


def check_pair(ref_path, cif_path, plain_path=None):
    refs = read_ref(Path(ref_path).read_bytes())
    readers = read_all(cif_path)
    plain = read_all(plain_path) if plain_path else None
    items = cif_items(cif_path)
    results = []
    for index, block in enumerate(refs):
        name = f"new{7000001 + index}"
        title = block.title.decode("utf-8", "replace")
        written, types = items.get(name, (None, []))
        problems = []
        intended = INTENDED.search(block.title)
        setting = intended.group(1).decode() if intended else written
        if intended and written != setting:
            problems.append(f"setting {written} written, {setting} intended")
        findings = {reader: "not checked" for reader in READERS}
        try:
            sites = ref_sites(block)
            group = gemmi.find_spacegroup_by_name(setting) if setting else None
            if group is None:
                raise ValueError(f"no setting {setting!r}")
            expected, wrong = expand(sites, setting, block.cell)
        except ValueError as error:
            problems.append(str(error))
            results.append(BlockResult(name, title, block.space_group.decode().strip(),
                                       str(setting), findings, problems))
            continue
        problems += [f"multiplicity: {w}" for w in wrong]
        if types != [s.element for s in sites]:
            problems.append(f"type symbols {types}, labels give {[s.element for s in sites]}")
        for reader in READERS:
            findings[reader] = judge(readers[reader].get(name), group.number, expected, block.cell)
            if findings[reader] != "ok":
                problems.append(f"{reader}: {findings[reader]}")
        result = BlockResult(name, title, block.space_group.decode().strip(), setting, findings,
                             problems)
        if plain:
            result.plain = {reader: judge(plain[reader].get(name), group.number, expected, block.cell)
                            for reader in READERS}
        results.append(result)
    if set(items) != {f"new{7000001 + i}" for i in range(len(refs))}:
        results.append(BlockResult("-", "", "", "", {}, [f"blocks {sorted(items)} for {len(refs)} inputs"]))
    return results


def report(label, results, side_by_side):
    print(f"## {label}\n")
    if side_by_side:
        print("| block | structure | symbol | setting | " +
              " | ".join(f"{r} today" for r in READERS) + " | " +
              " | ".join(f"{r} explicit" for r in READERS) + " |")
        print("|---" * (4 + 2 * len(READERS)) + "|")
    else:
        print("| block | structure | symbol | setting | " + " | ".join(READERS) + " |")
        print("|---" * (4 + len(READERS)) + "|")
    for r in results:
        title = INTENDED.sub(b"", r.title.encode()).decode().strip()[:40]
        cells = [r.name, title, r.symbol, r.setting]
        if side_by_side:
            cells += [r.plain.get(reader, "") for reader in READERS]
        cells += [r.findings.get(reader, "") for reader in READERS]
        print("| " + " | ".join(cells) + " |")
    print()
    failed = [r for r in results if r.problems]
    for r in failed:
        print(f"FAIL {label} {r.name}: " + "; ".join(r.problems))
    blocks = len(results)
    line = f"{label}: {blocks - len(failed)} of {blocks} blocks the same crystal in all three readers"
    if side_by_side:
        today = [sum(r.plain.get(reader) == "ok" for r in results) for reader in READERS]
        all_today = sum(all(r.plain.get(reader) == "ok" for reader in READERS) for r in results)
        line += (f"; as written today: {all_today} of {blocks} in all three ("
                 + ", ".join(f"{reader} {n}" for reader, n in zip(READERS, today)) + ")")
    print(line + "\n")
    return len(failed)


def run_refcif(refcif, ref, folder, *options):
    """Converts a copy of REF in FOLDER with `refcif -y -q OPTIONS`; gives the copy and its CIF."""
    name = Path(ref).stem
    folder.mkdir(exist_ok=True)
    shutil.copy(ref, folder / f"{name}.ref")
    command = [str(Path(refcif).resolve()), "-y", "-q", *options, name]
    run = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, check=False)
    # 3: converted with warnings, which the symmetry check gives on purpose for some blocks.
    if run.returncode not in ((0, 3) if options else (0,)):
        raise RuntimeError(f"{' '.join(command[1:])} exits with {run.returncode}: "
                           f"{run.stderr.strip()}")
    for line in run.stderr.splitlines():
        print(f"note {name}: {line}")
    return folder / f"{name}.ref", folder / f"{name}.cif"


def convert(refcif, ref, work):
    ref_copy, explicit = run_refcif(refcif, ref, Path(work) / "explicit", "-x")
    _, plain = run_refcif(refcif, ref, Path(work) / "plain")
    return ref_copy, explicit, plain


# Broken copies of an explicit output that the check must reject: (what, old text, new text).
MUTATIONS = [
    ("the operations of origin 1 for magnetite",
     "_space_group_name_H-M_alt   'F d -3 m:2'\r\n_symmetry_Int_Tables_number 227\r\n"
     "_symmetry_space_group_name_Hall   '-F 4vw 2vw 3'\r\nloop_\r\n_symmetry_equiv_pos_as_xyz\r\n'x,y,z'\r\n",
     "_space_group_name_H-M_alt   'F d -3 m:1'\r\n_symmetry_Int_Tables_number 227\r\n"
     "_symmetry_space_group_name_Hall   'F 4d 2 3 -1d'\r\nloop_\r\n_symmetry_equiv_pos_as_xyz\r\n'x,y,z'\r\n"),
    ("an atom moved", "FeB 16 d 0.5 0.5 0.5", "FeB 16 d 0.5 0.5 0.4"),
    ("a type symbol changed", "OH1 2 c 0 0.5 0.1941 1 0.012 O", "OH1 2 c 0 0.5 0.1941 1 0.012 H"),
    ("an operation lost", "'-x,-y,z+1/2'\r\n", ""),
]


def self_test(refcif, ref):
    failed = 0
    with tempfile.TemporaryDirectory(prefix="refcif-structures-") as work:
        with contextlib.redirect_stdout(io.StringIO()):
            ref_copy, explicit = run_refcif(refcif, ref, Path(work) / "explicit", "-x")
        original = explicit.read_bytes().decode("utf-8")
        if any(r.problems for r in check_pair(ref_copy, explicit)):
            print("FAIL the unchanged output does not pass")
            return 1

        def noticed(broken):
            problems = [p for r in check_pair(ref_copy, broken) for p in r.problems]
            return (True, problems[0]) if problems else (False, "not noticed")

        failed += check_mutations([(what, original, old, new, noticed)
                                   for what, old, new in MUTATIONS], work)
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("pair", nargs="*", metavar="REF CIF")
    parser.add_argument("--convert", nargs="+", metavar="REFCIF REF")
    parser.add_argument("--self-test", nargs=2, metavar=("REFCIF", "REF"))
    args = parser.parse_args()
    failed = 0
    if args.pair:
        if len(args.pair) != 2:
            parser.error("give one REF and one CIF")
        failed += report(Path(args.pair[1]).name, check_pair(*args.pair), False)
    if args.convert:
        if len(args.convert) < 2:
            parser.error("--convert takes REFCIF REF...")
        refcif, *refs = args.convert
        with tempfile.TemporaryDirectory(prefix="refcif-structures-") as work:
            for ref in refs:
                pair = convert(refcif, ref, work)
                failed += report(Path(ref).name, check_pair(*pair), True)
    if args.self_test:
        failed += self_test(*args.self_test)
    print(f"gemmi {gemmi.__version__}, ASE {ase.__version__}, pymatgen "
          f"{getattr(pymatgen.core, '__version__', '?')}: {'FAILED' if failed else 'all passed'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
