#!/usr/bin/env bash
# Benchmark of refcif against a floor program that writes the same records and does nothing else.
#
#   bench/run.sh [BLOCKS...]          default: 10000 100000 1000000
#
# For each input (INPUTS) and size: makes a multiple-REF file of BLOCKS blocks, generated (10 to
# 100 atom lines each) or the project's real structures (tests/cif_readers/*.ref and
# examples/*.ref, block after block, over and over), and
# for each way of running refcif (MODES) converts it with refcif (standard output to /dev/null)
# and has bench/floor.cpp write the identical records, one write() each, side by side: REPEATS
# pairs of runs, refcif first in odd pairs and the floor first in even ones. Reports the median
# wall time of each, the median and the range of the pairs' ratios refcif/floor, write calls per
# output record and peak memory of both. Then the peak memory for one 1 GiB atom line, one 1 GiB
# title line and one block of 2,000,000 atom lines. Big files are deleted after each step.
#
# Modes: plain (the name and the answer typed at the prompt, the formula echo on standard output),
# quiet (refcif -y -q NAME: no prompt, no echo), explicit (as plain, with --explicit, whose
# warnings on the standard error the floor writes too; only when `refcif --help` lists it).
# refcif's standard error goes to a file, which the floor copies record by record. buffered,
# buffered-quiet and buffered-explicit: the same with -B (when listed), measured against a second
# floor, bench/copy_floor.cpp, which copies refcif's .cif, .err and standard error in 1 MiB
# writes as cat does. peer: bench/peer.py, a plain Python converter of the same records as
# refcif -y -q, against the copy floor (its files are checked against refcif's).
#
# Environment:
#   REFCIF=path        the binary to measure (default: build it in build-bench, Release)
#   BENCH_DIR=dir      scratch folder (default /tmp/refcif-bench); needs ~13 GB for 10^6 blocks
#   MIN_ATOMS=10 MAX_ATOMS=100   atom lines per block
#   INPUTS="generated real"   the inputs (default both)
#   MODES="plain quiet"   the modes to run (default: plain quiet, explicit when listed, the
#                      buffered ones when listed, and peer)
#   PYTHON=python3     the interpreter of the peer
#   REPEATS=n          pairs of timed runs per size and mode (default 21 up to 10^4 blocks, 9 up
#                      to 10^5, else 3)
#   STRACE_MAX_BLOCKS=n   sizes up to n are also counted with strace -f -c in the first mode
#                      (default 10000: strace costs ~50 us per call here); every size and mode is
#                      counted with perf's write tracepoint
#   FLOOR_COUNT_MAX_BLOCKS=n   larger sizes take the floor's own count of its write calls instead
#                      of a counting run of it (default 100000)
#   BIG_LINE_BYTES=n   length of the long lines (default 1073741824); BIG_LINE_BYTES=0 skips them
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
work=${BENCH_DIR:-/tmp/refcif-bench}
min_atoms=${MIN_ATOMS:-10}
max_atoms=${MAX_ATOMS:-100}
strace_max=${STRACE_MAX_BLOCKS:-10000}
floor_count_max=${FLOOR_COUNT_MAX_BLOCKS:-100000}
big_bytes=${BIG_LINE_BYTES:-1073741824}
python=${PYTHON:-python3}
read -r -a inputs <<< "${INPUTS:-generated real}"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)

say() { echo "[bench $(date +%H:%M:%S)] $*" >&2; }
die() { echo "bench: $*" >&2; exit 1; }

# --- tools -------------------------------------------------------------------------------------
need_packages=()
[ -x /usr/bin/time ] || need_packages+=(time)
command -v strace >/dev/null || need_packages+=(strace)
command -v g++ >/dev/null || need_packages+=(g++)
[ -f /usr/include/gemmi/symmetry.hpp ] || need_packages+=(gemmi-dev)
if [ ${#need_packages[@]} -gt 0 ]; then
  [ "$(id -u)" = 0 ] || die "missing: ${need_packages[*]} (install them, or run as root)"
  say "installing ${need_packages[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_packages[@]}" >/dev/null
fi

mkdir -p "$work"
if [ -z "${REFCIF:-}" ]; then
  say "building refcif (Release) in $root/build-bench"
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build-bench" --target refcif >/dev/null
  REFCIF=$root/build-bench/refcif
fi
refcif=$(realpath "$REFCIF")
g++ -O2 -std=c++17 -o "$work/generate" "$here/generate.cpp"
g++ -O2 -std=c++20 -o "$work/floor" "$here/floor.cpp"
g++ -O2 -std=c++20 -o "$work/copy_floor" "$here/copy_floor.cpp"

# perf counts write calls at the kernel's tracepoint, at almost no cost; strace stops at each.
perf_ok=false
if command -v perf >/dev/null &&
   perf stat -x, -e syscalls:sys_enter_write -o "$work/perf-probe" -- echo probe >/dev/null 2>&1 &&
   [ "$(awk -F, '$3 ~ /sys_enter_write$/ { print $1 }' "$work/perf-probe")" = 1 ]; then
  perf_ok=true
fi

# --- helpers -----------------------------------------------------------------------------------
# Fields of a /usr/bin/time -v report: wall seconds, peak resident kilobytes.
wall_of() {
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0
               for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$1"
}
rss_of() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# Write calls (write, writev, pwrite*) from perf stat -x, or from strace -c.
perf_writes() { awk -F, '$3 ~ /sys_enter_(write|writev|pwrite64|pwritev|pwritev2)$/ { s += $1 } END { print s + 0 }' "$1"; }
strace_writes() { awk '$NF ~ /^(write|writev|pwrite64|pwritev|pwritev2)$/ { s += $4 } END { print s + 0 }' "$1"; }

lines_of() { wc -l < "$1" | tr -d ' '; }
# The smaller and the larger of a number and a best so far (empty at first).
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
most() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 > b + 0) ? a : b }'; }

# refcif on NAME in the folder in a mode, answering the prompts as a user would; stdout to $3.
# clear_* removes the files of the run before and syncs, outside the timed part. Every output
# file of a timed run is a new one, for both programs: the shell's `2>` would otherwise cut the
# last run's standard error to length zero, and ext4 then writes a file cut so out at its close,
# which is the program's exit.
clear_refcif() { rm -f "$1.cif" "$1.err" refcif-stderr.txt; sync; }
clear_floor() { rm -f floor.cif floor.err floor-stderr.txt; sync; }
start_refcif() {  # mode name stdout-file [wrapper...]
  local mode=$1 name=$2 out=$3 args
  shift 3
  args=$(refcif_args "$mode" "$name")
  local status=0
  # shellcheck disable=SC2086  # the arguments are words without blanks
  if [ "$mode" = quiet ] || [ "$mode" = buffered-quiet ]; then
    "$@" "$refcif" $args < /dev/null > "$out" 2> refcif-stderr.txt || status=$?
  elif [ "$mode" = peer ]; then
    "$@" "$python" "$here/peer.py" "$name" < /dev/null > "$out" 2> refcif-stderr.txt || status=$?
  else
    printf '%s\ny\n' "$name" | "$@" "$refcif" $args > "$out" 2> refcif-stderr.txt || status=$?
  fi
  # 3: converted with warnings, as --explicit gives for the generated sites.
  [ "$status" = 0 ] || [ "$status" = 3 ] || die "refcif exits with $status on $name.ref"
}
start_floor() {  # mode name stdout-file [wrapper...]
  local mode=$1 name=$2 out=$3
  shift 3
  if [ "${mode#buffered}" != "$mode" ] || [ "$mode" = peer ]; then
    # The buffered modes' floor copies the files whole, as cat does.
    "$@" "$work/copy_floor" "$name.cif" floor.cif "$name.err" floor.err \
      refcif-stderr.txt floor-stderr.txt > "$out" 2> floor-report.txt
    return
  fi
  # shellcheck disable=SC2046
  "$@" "$work/floor" $(floor_args "$mode") "$name.cif" "$name.err" floor.cif floor.err \
    refcif-stderr.txt floor-stderr.txt > "$out" 2> floor-report.txt
}
run_refcif() { clear_refcif "$2"; start_refcif "$@"; }
run_floor() { clear_floor; start_floor "$@"; }

check_space() {  # bytes needed
  local avail
  avail=$(df -B1 --output=avail "$work" | tail -1 | tr -d ' ')
  [ "$avail" -gt "$1" ] ||
    die "$work has $((avail >> 20)) MiB free, this size needs about $(($1 >> 20)) MiB: give BENCH_DIR elsewhere, or fewer blocks or atom lines"
}

if [ -n "${MODES:-}" ]; then
  read -r -a modes <<< "$MODES"
else
  modes=(plain quiet)
  if "$refcif" --help 2>&1 | grep -- '--explicit' >/dev/null; then modes+=(explicit); fi
  if "$refcif" --help 2>&1 | grep -- '--buffered' >/dev/null; then
    modes+=(buffered buffered-quiet)
    if "$refcif" --help 2>&1 | grep -- '--explicit' >/dev/null; then modes+=(buffered-explicit); fi
  fi
  modes+=(peer)
fi

results=$work/results.md
log=$work/runs.log
: > "$log"
{
  echo "refcif benchmark, $(date '+%Y-%m-%d %H:%M %Z')"
  echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), kernel $(uname -r), $(df --output=fstype "$work" | tail -1) at $work"
  echo "atom lines per block: $min_atoms to $max_atoms; refcif: $refcif; standard output of both programs: /dev/null (counting runs: a file)"
  echo
  echo "| input | blocks | mode | atom lines | .ref MiB | output records | warnings per block | pairs | refcif s | floor s | refcif/floor | lowest, highest | writes/record refcif | writes/record floor | peak RSS refcif KiB | peak RSS floor KiB |"
  echo "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|"
} > "$results"

# The arguments of each program in a mode.
refcif_args() {  # mode name
  case $1 in
    plain) ;;
    quiet) echo "-y -q $2" ;;
    explicit) echo "--explicit" ;;
    buffered) echo "-B" ;;
    buffered-quiet) echo "-B -y -q $2" ;;
    buffered-explicit) echo "-B --explicit" ;;
    peer) ;;
    *) die "unknown mode $1" ;;
  esac
}
floor_args() {  # mode
  case $1 in
    plain) ;;
    quiet) echo "--no-prompt --no-echo" ;;
    *) ;;
  esac
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run; prints the wall seconds (to the microsecond) and the peak resident kilobytes.
timed() {  # refcif|floor mode name
  local what=$1 mode=$2 name=$3 t0 t1
  if [ "$what" = refcif ]; then
    clear_refcif "$name"
    t0=$EPOCHREALTIME
    start_refcif "$mode" "$name" /dev/null /usr/bin/time -v -o time-run.txt
  else
    clear_floor
    t0=$EPOCHREALTIME
    start_floor "$mode" "$name" /dev/null /usr/bin/time -v -o time-run.txt
  fi
  t1=$EPOCHREALTIME
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }') $(rss_of time-run.txt)"
}

# The project's real structures, block after block, over and over: BLOCKS blocks, one blank line
# between two. Reports its atom lines as generate does.
real_structures() {  # blocks
  awk -v n="$1" 'BEGIN { RS = "" }
      { block[++count] = $0; atoms[count] = split($0, lines, "\n") - 4 }
      END { for (i = 0; i < n; i++) {
              if (i > 0) printf "\n"
              printf "%s\n", block[i % count + 1]; total += atoms[i % count + 1] }
            printf "real: blocks=%d atom_lines=%d\n", n, total > "/dev/stderr" }' \
    "$root"/tests/cif_readers/*.ref "$root"/examples/*.ref
}

cd "$work"
# --- inputs and sizes --------------------------------------------------------------------------
for input in "${inputs[@]}"; do
for blocks in "${sizes[@]}"; do
  name=${input:0:1}$blocks
  if [ "$input" = generated ]; then
    avg=$(( (min_atoms + max_atoms) / 2 ))
    check_space $(( blocks * (avg * (42 + 2 * 82) + 2500) ))
    say "$blocks blocks: generating $name.ref"
    "$work/generate" "$blocks" "$min_atoms" "$max_atoms" > "$name.ref" 2> generate-report.txt
  else
    check_space $(( blocks * 3 * (200 + 2 * 1700) ))
    say "$blocks blocks: the real structures over and over in $name.ref"
    real_structures "$blocks" > "$name.ref" 2> generate-report.txt
  fi
  atom_lines=$(sed -n 's/.* atom_lines=\([0-9]*\).*/\1/p' generate-report.txt)
  ref_mib=$(( $(stat -c %s "$name.ref") >> 20 ))
  # A run of 10^4 blocks takes about a second, in which this machine's noise can add a third to
  # either program's time: more pairs for a steady median where they cost little.
  repeats=${REPEATS:-$([ "$blocks" -le 10000 ] && echo 21 || { [ "$blocks" -le 100000 ] && echo 9 || echo 3; })}

  first_mode=true
  peer_sums=""
  for mode in "${modes[@]}"; do
    if [ "$mode" = peer ]; then
      # The peer's files must be refcif -y -q's, byte for byte.
      run_refcif quiet "$name" /dev/null
      peer_sums=$(cat "$name.cif" "$name.err" | md5sum)
    fi
    ratios=() times_refcif=() times_floor=() rss_refcif="" rss_floor=""
    for ((r = 1; r <= repeats; r++)); do
      order=(refcif floor)
      [ $((r % 2)) = 0 ] && order=(floor refcif)
      for what in "${order[@]}"; do
        say "$input, $blocks blocks, $mode: $what, pair $r of $repeats"
        read -r t m < <(timed "$what" "$mode" "$name")
        echo "$input $blocks $mode $what pair $r: ${t} s, ${m} KiB" >> "$log"
        if [ "$what" = refcif ]; then
          tr_=$t; rss_refcif=$(most "$m" "$rss_refcif")
        else
          tf_=$t; rss_floor=$(most "$m" "$rss_floor")
          echo "$input $blocks $mode floor pair $r: $(cat floor-report.txt)" >> "$log"
        fi
      done
      times_refcif+=("$tr_") times_floor+=("$tf_")
      ratios+=("$(awk -v a="$tr_" -v b="$tf_" 'BEGIN { printf "%.4f", a / b }')")
    done
    cmp -s "$name.cif" floor.cif && cmp -s "$name.err" floor.err && cmp -s refcif-stderr.txt floor-stderr.txt ||
      die "$input, $blocks blocks, $mode: the floor's files differ from refcif's"
    if [ "$mode" = peer ] && [ "$(cat "$name.cif" "$name.err" | md5sum)" != "$peer_sums" ]; then
      die "$input, $blocks blocks: the peer's files differ from refcif -y -q's"
    fi
    rm -f floor.cif floor.err floor-stderr.txt

    # Write calls per output record, in runs of their own (counting slows a run down).
    cif_records=$(lines_of "$name.cif")
    err_records=$(lines_of "$name.err")
    warning_records=$(lines_of refcif-stderr.txt)
    writes_refcif="" writes_floor=""
    # The write calls of the default modes are counted; -B and the peer write what they like.
    counted_mode=$([ "${mode#buffered}" = "$mode" ] && [ "$mode" != peer ] && echo true || echo false)
    if $perf_ok && $counted_mode; then
      say "$input, $blocks blocks, $mode: counting write calls (perf tracepoint)"
      run_refcif "$mode" "$name" stdout-refcif.txt perf stat -x, -o perf-refcif.txt \
        -e syscalls:sys_enter_write,syscalls:sys_enter_writev,syscalls:sys_enter_pwrite64 --
      writes_refcif=$(perf_writes perf-refcif.txt)
      if [ "$blocks" -le "$floor_count_max" ]; then
        run_floor "$mode" "$name" stdout-floor.txt perf stat -x, -o perf-floor.txt \
          -e syscalls:sys_enter_write,syscalls:sys_enter_writev,syscalls:sys_enter_pwrite64 --
        writes_floor=$(perf_writes perf-floor.txt)
      else
        # The floor counts its own write calls; its report line on stderr is one more.
        writes_floor=$(( $(sed -n 's/.* writes=\([0-9]*\).*/\1/p' floor-report.txt) + 1 ))
        cp stdout-refcif.txt stdout-floor.txt  # not compared at this size
      fi
      echo "$input $blocks $mode perf: refcif $writes_refcif writes, floor $writes_floor writes" >> "$log"
    fi
    if $first_mode && $counted_mode && [ "$blocks" -le "$strace_max" ]; then
      say "$input, $blocks blocks, $mode: counting write calls (strace -c)"
      run_refcif "$mode" "$name" stdout-refcif.txt strace -f -c -o strace-refcif.txt
      run_floor "$mode" "$name" stdout-floor.txt strace -f -c -o strace-floor.txt
      s_refcif=$(strace_writes strace-refcif.txt) s_floor=$(strace_writes strace-floor.txt)
      echo "$input $blocks $mode strace -c: refcif $s_refcif writes, floor $s_floor writes" >> "$log"
      if [ -n "$writes_refcif" ] && [ "$s_refcif" != "$writes_refcif" ]; then
        die "$blocks blocks: strace -c and perf disagree on refcif's write calls"
      fi
      # The floor's calls are not what is checked; perf has been seen to count a few more of
      # them than strace and the floor itself do (3 in 822,928). The table takes strace's count.
      if [ -n "$writes_floor" ] && [ "$s_floor" != "$writes_floor" ]; then
        echo "$input $blocks $mode: the floor's write calls differ, perf $writes_floor, strace $s_floor" >> "$log"
      fi
      writes_refcif=$s_refcif writes_floor=$s_floor
    fi
    if $counted_mode; then first_mode=false; fi
    # The name prompt is a record without a line end, so it shares a line with the first echo.
    prompt_records=$([ "$mode" = plain ] || [ "$mode" = buffered ] || [ "$mode" = buffered-explicit ] && echo 1 || echo 0)
    if [ -n "$writes_refcif" ]; then
      cmp -s stdout-refcif.txt stdout-floor.txt || die "$input, $blocks blocks, $mode: the floor's standard output differs"
      out_records=$(( $(lines_of stdout-refcif.txt) + prompt_records ))
    elif [ "$mode" = quiet ] || [ "$mode" = buffered-quiet ] || [ "$mode" = peer ]; then
      out_records=0
    else
      out_records=$(( err_records + prompt_records ))
    fi
    records=$(( cif_records + err_records + out_records + warning_records ))
    per() { [ -n "$1" ] && awk -v w="$1" -v r="$records" 'BEGIN { printf "%.4f", w / r }' || echo "n/a"; }
    echo "$input $blocks $mode records: .cif $cif_records, .err $err_records, stdout $out_records, stderr $warning_records" >> "$log"

    med_refcif=$(printf '%s\n' "${times_refcif[@]}" | median)
    med_floor=$(printf '%s\n' "${times_floor[@]}" | median)
    med_ratio=$(printf '%s\n' "${ratios[@]}" | median)
    low=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
    high=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
    awk -v input="$input" -v b="$blocks" -v mode="$mode" -v al="$atom_lines" -v mib="$ref_mib" -v rec="$records" -v warn="$warning_records" \
        -v n="$repeats" -v tr="$med_refcif" -v tf="$med_floor" -v q="$med_ratio" -v lo="$low" -v hi="$high" \
        -v wr="$(per "$writes_refcif")" -v wf="$(per "$writes_floor")" -v mr="$rss_refcif" -v mf="$rss_floor" \
        'BEGIN { printf "| %s | %d | %s | %d | %d | %d | %.4f | %d | %.2f | %.2f | %.3f | %.3f, %.3f | %s | %s | %d | %d |\n",
                 input, b, mode, al, mib, rec, warn / b, n, tr, tf, q, lo, hi, wr, wf, mr, mf }' >> "$results"
    tail -1 "$results" >&2
    rm -f stdout-*.txt refcif-stderr.txt
  done
  rm -f "$name.ref" "$name.cif" "$name.err"
done
done

# --- long lines and long blocks: peak memory only ----------------------------------------------
memory_case() {  # label name
  local mode
  for mode in "${memory_modes[@]}"; do
    run_refcif "$mode" "$2" /dev/null /usr/bin/time -v -o time-case.txt
    local status shape
    status=$(awk -F': ' '/Exit status/ { print $2 }' time-case.txt)
    # Records of the .cif and the longest one, its CR LF included (a title comes out cut into
    # lines of 80, an atom line whole). wc streams: awk holds a record whole, and was still
    # growing a 1 GiB one after five minutes. In the C locale wc -L counts a byte of these ASCII
    # files as one column and stops a line's count at its CR.
    shape="$(lines_of "$2.cif") | $(( $(LC_ALL=C wc -L < "$2.cif") + 2 ))"
    echo "| $1 | $mode | $(( $(stat -c %s "$2.ref") >> 20 )) | $(awk -v s="$(wall_of time-case.txt)" 'BEGIN { printf "%.2f", s }') | $(rss_of time-case.txt) | $status | $shape |" >> "$results"
    tail -1 "$results" >&2
  done
  rm -f "$2.ref" "$2.cif" "$2.err"
}
memory_modes=(plain)
if "$refcif" --help 2>&1 | grep -- '--buffered' >/dev/null; then memory_modes+=(buffered); fi
{
  echo
  echo "| memory case | mode | .ref MiB | refcif s | peak RSS refcif KiB | exit status | .cif records | longest .cif record, bytes |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|"
} >> "$results"
if [ "$big_bytes" -gt 0 ]; then
  check_space $(( 2 * big_bytes ))
  say "one atom line of $big_bytes bytes"
  { printf 'Long atom line\nNa Cl\n5.6402 5.6402 5.6402 90 90 90\nF m -3 m\nNa1 4 a 0 0 0 1 0.0120 '
    head -c "$big_bytes" /dev/zero | tr '\0' 'x'
    printf '\nCl1 4 b 0.5 0.5 0.5 1 0.0110\n'; } > long-atom.ref
  memory_case "one atom line of $big_bytes bytes" long-atom
  say "one title line of $big_bytes bytes"
  { head -c "$big_bytes" /dev/zero | tr '\0' 't'
    printf '\nNa Cl\n5.6402 5.6402 5.6402 90 90 90\nF m -3 m\nNa1 4 a 0 0 0 1 0.0120\n'; } > long-title.ref
  memory_case "one title line of $big_bytes bytes" long-title
fi
say "one block of 2000000 atom lines"
"$work/generate" 1 2000000 2000000 > long-block.ref 2>> "$log"
memory_case "one block of 2000000 atom lines" long-block

rm -f floor-report.txt generate-report.txt time-*.txt perf-*.txt strace-*.txt perf-probe refcif-stderr.txt floor-stderr.txt
say "results in $results, every run in $log"
cat "$results"
