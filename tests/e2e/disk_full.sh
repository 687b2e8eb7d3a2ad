#!/usr/bin/env bash
# The disk filling up in the middle of the output file and in the middle of the diagnostics file.
# As root, a small tmpfs is mounted for the file; elsewhere /dev/full stands in for it (then the
# very first record fails). Each run must end with report 38 for the unit and its file and the
# system's reason, leave in the file a prefix of what a full run writes, and touch no file but
# its three.
#
#   disk_full.sh REFCIF EXAMPLE_REF
set -u
refcif=$(realpath "$1")
example=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/refcif-full.XXXXXX")
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# An input large enough to overrun the small disk: the example many times over.
mkdir "$work/in"
for _ in $(seq 1 40); do cat "$example"; echo; done >"$work/in/big.ref"
(cd "$work/in" && FORT25=big.ref FORT26=reference.err FORT27=reference.cif "$refcif" <<<"0" >/dev/null) ||
  { echo "FAIL: the reference run failed"; exit 1; }

disk="$work/disk"
mkdir "$disk"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=16k tmpfs "$disk" 2>/dev/null; then
  mounted="$disk"
  how="a 16 KiB tmpfs"
else
  how="/dev/full"
fi

for unit in 27 26; do
  rm -rf "${disk:?}"/* "$work/run"
  mkdir "$work/run"
  if [ -n "$mounted" ]; then target="$disk/file"; else target=/dev/full; fi
  if [ $unit = 27 ]; then
    out=$target; diag="$work/run/diag.err"; reference="$work/in/reference.cif"
  else
    out="$work/run/out.cif"; diag=$target; reference="$work/in/reference.err"
  fi
  (cd "$work/run" && FORT25="$work/in/big.ref" FORT26="$diag" FORT27="$out" "$refcif" <<<"0" \
    >/dev/null 2>"$work/stderr")
  status=$?
  [ $status = 38 ] || fail "unit $unit on $how: exit status $status, not 38"
  expected="refcif: severe (38): error during write, unit $unit, file $target
refcif: $target: No space left on device"
  if [ $unit = 26 ]; then
    # The .cif, which could still be written, ends with a note that says where and why the
    # conversion ended, and the console says the same count.
    complete=$(sed -n 's/^refcif: .*: the conversion ended after \([0-9]*\) complete blocks$/\1/p' \
      "$work/stderr")
    expected="$expected
refcif: $work/run/out.cif: the conversion ended after $complete complete blocks"
    note="# refcif: the conversion ended here: error during write, $target: No space left on device, after $complete complete blocks"
    [ "$(tail -n 1 "$out" | tr -d '\r')" = "$note" ] || fail "unit 26: the .cif ends with '$(tail -n 1 "$out")'"
    head -n -1 "$out" >"$work/kept.cif"
    cmp -s -n "$(stat -c %s "$work/kept.cif")" "$work/kept.cif" "$work/in/reference.cif" ||
      fail "unit 26: the .cif before its note is not a prefix of the full output"
    blocks=$(grep -c '^data_' "$work/kept.cif")
    [ "$blocks" = "$complete" ] || [ "$blocks" = $((complete + 1)) ] ||
      fail "unit 26: $blocks data blocks, $complete said complete"
  fi
  [ "$(cat "$work/stderr")" = "$expected" ] || fail "unit $unit: report '$(cat "$work/stderr")'"
  if [ -n "$mounted" ]; then
    size=$(stat -c %s "$target")
    [ "$size" -gt 0 ] || fail "unit $unit: nothing reached the file before the disk was full"
    cmp -s -n "$size" "$target" "$reference" || fail "unit $unit: the file is not a prefix of the full output"
    [ "$(ls -A "$disk")" = "file" ] || fail "unit $unit: other files on the disk: $(ls -A "$disk")"
    echo "unit $unit: $size bytes written before the disk was full"
  fi
  expected_files=$([ $unit = 27 ] && echo diag.err || echo out.cif)
  [ "$(ls -A "$work/run")" = "$expected_files" ] || fail "unit $unit: the run folder holds $(ls -A "$work/run")"
done

# A limit on the size of files (ulimit -f, 8 KiB) reached in the output file: the same report,
# with the system's reason, both when the program writes the records itself (the example once,
# less than a room of held records) and when its writer thread does (the example 40 times).
for input in "$example" "$work/in/big.ref"; do
  rm -rf "$work/run"
  mkdir "$work/run"
  reference="$work/in/reference.cif"
  [ "$input" = "$example" ] && reference="$work/run-reference.cif" &&
    (cd "$work" && FORT25="$example" FORT26=/dev/null FORT27="$reference" "$refcif" <<<"0" >/dev/null)
  (ulimit -f 8 && cd "$work/run" && FORT25="$input" FORT26=diag.err FORT27=out.cif "$refcif" <<<"0" \
    >/dev/null 2>"$work/stderr")
  status=$?
  name=$(basename "$input")
  [ $status = 38 ] || fail "file-size limit, $name: exit status $status, not 38"
  expected="refcif: severe (38): error during write, unit 27, file $work/run/out.cif
refcif: $work/run/out.cif: File too large"
  [ "$(cat "$work/stderr")" = "$expected" ] || fail "file-size limit, $name: report '$(cat "$work/stderr")'"
  size=$(stat -c %s "$work/run/out.cif")
  [ "$size" -gt 0 ] || fail "file-size limit, $name: nothing reached the file"
  cmp -s -n "$size" "$work/run/out.cif" "$reference" || fail "file-size limit, $name: not a prefix"
done

# Limits in bytes (prlimit) that fall inside a record of the NaCl example's 712-byte .cif, the
# last one among them: a write cut short by the limit must be finished, which fails and reports,
# never left cut with the run ending well.
nacl="$(dirname "$(realpath "$0")")/cases/nacl_example/files/x.ref"
if command -v prlimit >/dev/null; then
  (cd "$work" && FORT25="$nacl" FORT26=/dev/null FORT27="$work/nacl-reference.cif" "$refcif" \
    <<<"0" >/dev/null)
  full=$(stat -c %s "$work/nacl-reference.cif")
  for limit in 1 300 702 $((full - 1)); do
    rm -rf "$work/run"
    mkdir "$work/run"
    # The limit holds for every file the program writes: its reports go through a pipe.
    (cd "$work/run" && FORT25="$nacl" FORT26=diag.err FORT27=out.cif \
      prlimit --fsize=$limit "$refcif" <<<"0" 2>&1 >/dev/null | cat >"$work/stderr"
    exit "${PIPESTATUS[0]}")
    status=$?
    [ $status = 38 ] || fail "limit of $limit bytes: exit status $status, not 38"
    expected="refcif: severe (38): error during write, unit 27, file $work/run/out.cif
refcif: $work/run/out.cif: File too large"
    [ "$(cat "$work/stderr")" = "$expected" ] || fail "limit of $limit bytes: report '$(cat "$work/stderr")'"
    size=$(stat -c %s "$work/run/out.cif")
    [ "$size" = "$limit" ] || fail "limit of $limit bytes: $size bytes written"
    cmp -s -n "$size" "$work/run/out.cif" "$work/nacl-reference.cif" ||
      fail "limit of $limit bytes: not a prefix"
  done
else
  echo "no prlimit: the limits in bytes are not tried"
fi

[ $failed = 0 ] && echo "PASS disk full ($how) and file-size limit"
exit $failed
