#!/usr/bin/env bash
# Every kind of answer to the overwrite question, in the dialogue and in a batch asked on a
# terminal: an answer whose first character that is not a blank is N or n keeps the old .cif and
# .err; every other answer replaces them. Each row of ANSWERS is one run.
#
#   overwrite_answers.sh REFCIF
set -u
refcif=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d "${TMPDIR:-/tmp}/refcif-answers.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# answer|outcome
ANSWERS=(
  'N|keep' 'n|keep' 'no|keep' 'No|keep' 'NO|keep' ' n|keep' 'nope|keep' 'nn|keep'
  'N   and more text|keep' '	n|keep' '     N|keep'
  'Y|replace' 'y|replace' '|replace' 'yes|replace' ' y|replace' 'x|replace' '0|replace'
  '.n|replace' '"n"|replace'
)

one_run() {  # how (dialogue or terminal), answer, outcome
  local how=$1 answer=$2 outcome=$3 dir="$work/run"
  rm -rf "$dir" && mkdir "$dir"
  printf 'NaCl\nNa Cl\n5.64 5.64 5.64 90 90 90\nF m -3 m\nNa1 4 a 0 0 0 1 0.01\n' >"$dir/x.ref"
  echo old cif >"$dir/x.cif"
  echo old err >"$dir/x.err"
  local status
  if [ "$how" = dialogue ]; then
    (cd "$dir" && printf 'x\n%s\n' "$answer" | "$refcif" >/dev/null 2>&1)
    status=$?
  else
    printf '%s\n' "$answer" >"$work/typed"
    (cd "$dir" && python3 "$here/terminal.py" "$work/typed" "$work/shown" "$work/errors" \
      "$refcif" x)
    status=$?
  fi
  local kept=replace
  [ "$(cat "$dir/x.cif")" = "old cif" ] && [ "$(cat "$dir/x.err")" = "old err" ] && kept=keep
  if [ "$kept" != "$outcome" ] || [ "$status" != 0 ]; then
    echo "FAIL $how, answer '$answer': the files went to $kept, not $outcome; status $status"
    failed=1
  fi
}

for row in "${ANSWERS[@]}"; do
  answer=${row%|*}
  outcome=${row##*|}
  one_run dialogue "$answer" "$outcome"
  one_run terminal "$answer" "$outcome"
done
[ "$failed" = 0 ] && echo "PASS overwrite answers (${#ANSWERS[@]} answers, two ways each)"
exit "$failed"
