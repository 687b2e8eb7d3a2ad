#!/usr/bin/python3
"""Prints the operation lists that tests/run/cif_symmetry_lines_test.cpp expects, from gemmi's
Python module (Debian: python3-gemmi), which reads the same tables through its own bindings:

  tests/run/derive_symmetry_lines.py 'F m -3 m' 'C 1 2/c 1'
"""
import sys

import gemmi

for name in sys.argv[1:]:
    group = gemmi.find_spacegroup_by_name(name)
    print(f"// {group.xhm()}: {len(group.operations())} operations, number {group.number}, "
          f"Hall '{group.hall}'")
    line = ""
    for op in group.operations():
        item = f'"{op.triplet()}", '
        if len(line) + len(item) > 96:
            print(line.rstrip())
            line = ""
        line += item
    print(line.rstrip())
