#!/usr/bin/env bash
# The speed of the whole-run fuzz target, as its figures in fuzz/README.md were measured: one job
# for SECONDS (default 40) from 64 seeds of exactly 8 KiB cut from a generated file at block starts,
# with -max_len=8192 -len_control=0, built as fuzz/run.sh builds it. With OLD (a conversion_fuzzer
# of the first whole-run form, which took the input itself, -k, -x and --ascii from its first
# byte) the same bytes are given to that target too; with FUZZ_BUILD another build folder's target
# is measured (one configured as fuzz/run.sh configures build/fuzz). Prints exec/s, cov and ft of
# each.
#   fuzz/measure_speed.sh [SECONDS]          OLD=path/to/conversion_fuzzer fuzz/measure_speed.sh
set -euo pipefail
seconds=${1:-40}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build/fuzz}
work=$(mktemp -d "${TMPDIR:-/tmp}/refcif-fuzz-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
c++ -O2 -o "$work/generate" "$root/bench/generate.cpp"
"$work/generate" 600 5 30 1 >"$work/input.ref" 2>/dev/null
mkdir -p "$work/old" "$work/new"
python3 - "$work/input.ref" "$work" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
starts = [0] + [i + 2 for i in range(len(data) - 1) if data[i:i + 2] == b'\n\n']
size = 8192
starts = [s for s in starts if s + size <= len(data)]
for n in range(64):
    cut = data[starts[n * len(starts) // 64]:][:size]
    open(f'{sys.argv[2]}/old/{n:02d}', 'wb').write(cut)
    d = cut[0]
    # -q, -k, --ascii, -x as the old target read its first byte; -y; one NAME; files in memory.
    block = bytes([1 | (d & 1) << 1 | (d & 4) | (d & 2) << 2, 1, 1 << 3, 0, 0, 0xFF, 0, 0])
    open(f'{sys.argv[2]}/new/{n:02d}', 'wb').write((block + cut)[:size])
PY
measure() {  # label, target, seeds
  mkdir -p "$work/run"
  rm -rf "$work/run"/*
  cp "$3"/* "$work/run/"
  (cd "$work" && TMPDIR=$work "$2" -close_fd_mask=2 -max_total_time="$seconds" -max_len=8192 \
     -len_control=0 -rss_limit_mb=2048 -print_final_stats=1 "$work/run" >"$work/log" 2>&1) || true
  local runs cov
  runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$work/log" | grep -Eo '[0-9]+$')
  cov=$(grep -E '#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$work/log" | tail -n 1 | grep -Eo 'cov: [0-9]+ ft: [0-9]+')
  echo "$1: $((runs / seconds)) exec/s ($runs in $seconds s), $cov"
}
if [[ -n ${OLD:-} ]]; then measure old "$OLD" "$work/old"; fi
measure now "$build/fuzz/conversion_fuzzer" "$work/new"
