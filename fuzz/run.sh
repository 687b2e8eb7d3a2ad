#!/usr/bin/env bash
# Builds the libFuzzer targets into build/fuzz and runs each one for SECONDS (default 60) on a
# throw-away copy of its seed corpus, after the saved reproducers of fuzz/regressions/<target>/.
# Needs clang++ with libFuzzer, and gemmi's CIF parser with the PEGTL headers (gemmi-dev,
# tao-pegtl-dev), with which the whole-run targets read their outputs back.
# Prints the executions per target and every finding; exits 1 on a finding, 2 when it cannot
# build or run. Findings are kept under build/fuzz/findings/<target>/.
set -euo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
targets=(formula_parser_fuzzer number_list_fuzzer record_reader_fuzzer conversion_fuzzer paths_fuzzer
         utf16_fuzzer symmetry_fuzzer atom_row_fuzzer)
# A formula line counts 80 characters; the readers, the run and the symmetry pieces get room for
# several records; an atom line room to pass the row writer's field hold.
declare -A max_len=([formula_parser_fuzzer]=80 [number_list_fuzzer]=4096
                    [record_reader_fuzzer]=8192 [conversion_fuzzer]=8192 [paths_fuzzer]=8192
                    [utf16_fuzzer]=1024 [symmetry_fuzzer]=4096 [atom_row_fuzzer]=5000)
# The two targets of whole runs take the same inputs (fuzz/harness/scenario.hpp), from one corpus.
# libFuzzer's length control would hold their inputs to a fraction of max_len for most of a short
# run, far below the 8 KiB of a few blocks: without it they are cut and grown to max_len at once.
declare -A corpus_of=([paths_fuzzer]=conversion_fuzzer)
declare -A extra=([conversion_fuzzer]=-len_control=0 [paths_fuzzer]=-len_control=0)

cxx=${CXX:-}
if [[ -z $cxx ]]; then
  cxx=$(command -v clang++-14 || command -v clang++ || true)
fi
if [[ -z $cxx ]]; then
  echo "fuzz: clang++ not found (set CXX)" >&2
  exit 2
fi
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi

# The whole-run targets read their outputs back with gemmi's CIF parser: gemmi-dev and the PEGTL
# headers (Debian: tao-pegtl-dev).
for header in /usr/include/gemmi/cif.hpp /usr/include/tao/pegtl.hpp; do
  if [[ ! -f $header ]]; then
    echo "fuzz: $header not found (apt-get install gemmi-dev tao-pegtl-dev)" >&2
    exit 2
  fi
done
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DREFCIF_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null || exit 2
cmake --build "$build" --parallel --target "${targets[@]}" >/dev/null || exit 2

work=$(mktemp -d "${TMPDIR:-/tmp}/refcif-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The targets' scratch directories go here too, so a crashed target leaves nothing behind.
export TMPDIR=$work
rm -rf "$build/findings"

# -close_fd_mask=2 silences the program's fatal reports while libFuzzer and the sanitizers keep
# writing to the real stderr.
common=(-close_fd_mask=2 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
found=0

report() {  # target, log, artifact directory
  local target=$1 log=$2 artifacts=$3
  echo "  FINDING in $target:"
  grep -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|invariant broken|SUMMARY' "$log" \
    | sort -u | sed 's/^/    /' || true
  # The frames in the program and the targets, from the first stack of the log.
  grep -E '^ +#[0-9]+ 0x' "$log" | grep -E "$root/(src|fuzz)/" | head -n 12 \
    | sed -E 's/^ +(#[0-9]+) 0x[0-9a-f]+ in /    \1 /' || true
  mkdir -p "$build/findings/$target"
  for artifact in "$artifacts"/*; do
    [[ -f $artifact ]] || continue
    cp "$artifact" "$build/findings/$target/"
    echo "    input $(basename "$artifact") ($(wc -c <"$artifact") bytes), kept in build/fuzz/findings/$target/:"
    od -A d -c "$artifact" | head -n 8 | sed 's/^/      /'
  done
  echo "    replay: $build/fuzz/$target <input>"
  found=1
}

printf '%-24s %12s  %s\n' target executions result
for target in "${targets[@]}"; do
  exe=$build/fuzz/$target
  artifacts=$work/artifacts/$target
  corpus=$work/corpus/$target
  mkdir -p "$artifacts" "$corpus"
  log=$work/$target.log

  regressions=()
  saved=$root/fuzz/regressions/${corpus_of[$target]:-$target}
  if [[ -d $saved ]]; then
    mapfile -t regressions < <(find "$saved" -type f | sort)
  fi
  if ((${#regressions[@]} > 0)); then
    if ! "$exe" "${common[@]}" -artifact_prefix="$artifacts/" "${regressions[@]}" >"$log" 2>&1; then
      printf '%-24s %12s  %s\n' "$target" - "a saved reproducer still fails"
      report "$target" "$log" "$artifacts"
      grep -E '^Running: ' "$log" | tail -n 1 | sed 's/^/    last input: /' || true
      continue
    fi
  fi

  cp -R "$root/fuzz/corpus/${corpus_of[$target]:-$target}/." "$corpus/"
  rc=0
  timeout $((seconds + 120)) "$exe" "${common[@]}" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    ${extra[$target]:-} -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || rc=$?
  runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | tail -n 1 | grep -Eo '[0-9]+$' || true)
  if ((rc != 0)) || [[ -n $(ls -A "$artifacts") ]]; then
    printf '%-24s %12s  %s\n' "$target" "${runs:-?}" "FAILED (exit status $rc)"
    report "$target" "$log" "$artifacts"
  else
    printf '%-24s %12s  %s\n' "$target" "${runs:-?}" "no finding"
  fi
done
exit $found
