"""The check of a check: broken copies of a good output that the check must reject.

Each mutation replaces the first occurrence of a text in the output with another; the check
judges the broken copy, and a fault it lets pass is a failure of the check itself. The scripts
of tests/cif_readers share this loop and differ only in what they call a fault noticed.
"""
from pathlib import Path


def check_mutations(mutations, work):
    """Runs each mutation (label, original text, old, new, notice) of `mutations`: the original
    with its first `old` replaced by `new` is written to a file under the folder `work`, and
    notice(path) judges it, returning (noticed, what was found or missed). Prints one "ok" or
    "FAIL" line each, an `old` not in its original being a failure too, and returns the number
    of failures."""
    failed = 0
    broken = Path(work) / "broken.cif"
    for label, original, old, new, notice in mutations:
        if old not in original:
            print(f"FAIL {label}: {old[:40]!r} is not in its output")
            failed += 1
            continue
        broken.write_bytes(original.replace(old, new, 1).encode("utf-8"))
        noticed, found = notice(broken)
        print(f"{'ok  ' if noticed else 'FAIL'} {label}: {found}")
        failed += 0 if noticed else 1
    return failed
