#!/usr/bin/env bash
# Runs the real refcif binary on one end-to-end case, as a user would, in a fresh temporary
# directory, and compares everything it leaves behind byte for byte with the case's expected files.
#
#   run_case.sh [--bless] REFCIF CASE_DIR
#
# A case directory holds:
#   about            one line: what the case shows
#   files/           copied into the temporary directory before the run (optional)
#   setup            shell commands run there before the run, e.g. chmod or mkdir (optional)
#   stdin            bytes piped to the program's standard input (optional: empty input)
#   args             command-line arguments, one per line (optional)
#   env              NAME=value lines added to the environment (optional)
#   user             run as this unprivileged user id, for permission cases (optional)
#   streams          "stdin closed", "stdout closed" or "stdout broken" (a pipe with no reader);
#                    "one file" or "one pipe": the standard output and error go to one file
#                    opened once (`>log 2>&1`), or to one pipe (`2>&1 | cat`), and expected/stdout
#                    holds both (expected/stderr is empty); or "terminal": the standard input and
#                    output are a terminal, `stdin` is typed at it after the first prompt, and
#                    expected/stdout is what it shows (see terminal.py)
#   expected/dir/    what the directory holds after the run besides the unchanged inputs
#   expected/stdout, expected/stderr, expected/status
# After the run the directory must hold exactly the files and folders of files/ and expected/dir/
# together. A file of expected/dir/ must match it byte for byte; a file of files/ with no copy under
# expected/dir/ must be found unchanged, so an input that the run leaves alone is stored once. (A
# copy in expected/dir/ of an unchanged input still passes.)
# In expected/stderr and expected/stdout, @DIR@ stands for the temporary directory.
#
# A case whose output is too long to store has a bash script expected/generate in place of the
# stored expected files: run in an empty temporary directory with the case directory as its
# argument, it writes dir/, stdout, stderr and status there from its own model of the output, and
# they are compared exactly as stored ones would be. Such a case makes its input in setup, which
# generate runs as well to write the unchanged input into dir/.
#
# --bless writes what the run produced into expected/ instead of comparing (review it by hand):
# every file, but those that equal their file in files/. A generated case is not blessed: its
# generate script is edited by hand.
set -u
bless=0
if [ "${1:-}" = "--bless" ]; then bless=1; shift; fi
refcif=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
case_dir=$(realpath "$2")
name=$(basename "$case_dir")

work=$(mktemp -d "${TMPDIR:-/tmp}/refcif-e2e.XXXXXX")
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
run_dir="$work/run"
mkdir "$run_dir"
[ -d "$case_dir/files" ] && cp -a "$case_dir/files/." "$run_dir/"

run_as=()
if [ -f "$case_dir/user" ]; then
  uid=$(cat "$case_dir/user")
  if [ "$(id -u)" != 0 ]; then
    echo "SKIP $name: needs root to run as user $uid"
    exit 77
  fi
  chown -R "$uid" "$run_dir"
  chmod 755 "$work"
  run_as=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
  # The user runs a copy of the program (or of the script that stands for it) here, where every
  # user may read and run it: the checkout may lie in a folder that only root may enter.
  mkdir "$work/program"
  cp "$refcif" "$work/program/"
  refcif="$work/program/$(basename "$refcif")"
  chmod 755 "$work/program" "$refcif"
  if ! "${run_as[@]}" test -r "$refcif" -a -x "$refcif"; then
    echo "FAIL $name: user $uid cannot run $refcif: TMPDIR must be a folder every user may enter"
    exit 1
  fi
fi
if [ -f "$case_dir/setup" ]; then
  (cd "$run_dir" && bash "$case_dir/setup") || { echo "FAIL $name: setup failed"; exit 1; }
fi

env_args=()
if [ -f "$case_dir/env" ]; then
  while IFS= read -r line; do
    [ -n "$line" ] && env_args+=("${line//@DIR@/$run_dir}")
  done <"$case_dir/env"
fi
args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line; do args+=("${line//@DIR@/$run_dir}"); done <"$case_dir/args"
fi
stdin_file=/dev/null
[ -f "$case_dir/stdin" ] && stdin_file="$case_dir/stdin"

streams=""
[ -f "$case_dir/streams" ] && streams=$(cat "$case_dir/streams")
run() {
  cd "$run_dir" && exec env -u FORT25 -u FORT26 -u FORT27 "${env_args[@]}" "${run_as[@]}" \
    "$refcif" "${args[@]}"
}
case "$streams" in
  "stdin closed") (run <&- >"$work/stdout" 2>"$work/stderr") ;;
  "stdout closed") : >"$work/stdout"; (run <"$stdin_file" >&- 2>"$work/stderr") ;;
  # The pipe's reading end is closed before the program starts, so every write to it fails.
  "stdout broken")
    : >"$work/stdout"
    (cd "$run_dir" && exec perl -e 'pipe(R, W) or die; close R; open(STDOUT, ">&", \*W) or die; close W; exec @ARGV or die' \
      env -u FORT25 -u FORT26 -u FORT27 "${env_args[@]}" "$refcif" "${args[@]}" <"$stdin_file" 2>"$work/stderr") ;;
  "one file") : >"$work/stderr"; (run <"$stdin_file" >"$work/stdout" 2>&1) ;;
  "one pipe")
    : >"$work/stderr"
    (run <"$stdin_file" 2>&1 | cat >"$work/stdout"; exit "${PIPESTATUS[0]}") ;;
  terminal)
    (cd "$run_dir" && exec python3 "$here/terminal.py" "$stdin_file" "$work/stdout" "$work/stderr" \
      env -u FORT25 -u FORT26 -u FORT27 "${env_args[@]}" "${run_as[@]}" "$refcif" "${args[@]}") ;;
  *) (run <"$stdin_file" >"$work/stdout" 2>"$work/stderr") ;;
esac
echo $? >"$work/status"
chmod -R u+rwX "$run_dir" 2>/dev/null

# Paths in reports name the temporary directory; expected files write it as @DIR@.
for stream in stdout stderr; do
  DIR="$run_dir" perl -pe 's/\Q$ENV{DIR}\E/\@DIR\@/g' "$work/$stream" >"$work/$stream.norm"
done

if [ $bless = 1 ]; then
  if [ -e "$case_dir/expected/generate" ]; then
    echo "NOT BLESSED $name: expected/generate writes its expected output; edit it by hand"
    exit 1
  fi
  rm -rf "$case_dir/expected"
  mkdir -p "$case_dir/expected/dir"
  cp -a "$run_dir/." "$case_dir/expected/dir/"
  # An input the run left as it was is not stored twice; neither is a folder that only held such.
  if [ -d "$case_dir/files" ]; then
    while IFS= read -r path; do
      stored="$case_dir/expected/dir/$path"
      if [ -f "$stored" ] && [ ! -L "$stored" ] && cmp -s "$case_dir/files/$path" "$stored"; then
        rm "$stored"
      fi
    done < <(cd "$case_dir/files" && find . -type f)
    while IFS= read -r path; do
      rmdir "$case_dir/expected/dir/$path" 2>/dev/null
    done < <(cd "$case_dir/files" && find . -mindepth 1 -depth -type d)
  fi
  rmdir "$case_dir/expected/dir" 2>/dev/null
  cp "$work/stdout.norm" "$case_dir/expected/stdout"
  cp "$work/stderr.norm" "$case_dir/expected/stderr"
  cp "$work/status" "$case_dir/expected/status"
  echo "BLESSED $name"
  exit 0
fi

expected="$case_dir/expected"
if [ -e "$case_dir/expected/generate" ]; then
  expected="$work/expected"
  mkdir "$expected"
  (cd "$expected" && bash "$case_dir/expected/generate" "$case_dir") ||
    { echo "FAIL $name: expected/generate failed"; exit 1; }
fi

failed=0
fail() { echo "FAIL $name: $*"; failed=1; }
for stream in stdout stderr status; do
  actual="$work/$stream.norm"
  [ $stream = status ] && actual="$work/status"
  if ! cmp -s "$expected/$stream" "$actual"; then
    fail "$stream differs"
    diff <(od -c "$expected/$stream") <(od -c "$actual") | head -20
  fi
done
# git keeps no empty folders: a case whose run leaves nothing new behind may have no expected/dir.
expected_list=$(for tree in "$expected/dir" "$case_dir/files"; do
  [ -d "$tree" ] && (cd "$tree" && find . -mindepth 1)
done | LC_ALL=C sort -u)
actual_list=$(cd "$run_dir" && find . -mindepth 1 | LC_ALL=C sort)
if [ "$expected_list" != "$actual_list" ]; then
  fail "the directory holds other files than expected"
  diff <(echo "$expected_list") <(echo "$actual_list")
fi
while IFS= read -r path; do
  if [ -e "$expected/dir/$path" ] || [ -L "$expected/dir/$path" ]; then
    want="$expected/dir/$path"
  else
    want="$case_dir/files/$path"
  fi
  [ -f "$want" ] || continue
  if ! cmp -s "$want" "$run_dir/$path"; then
    fail "$path differs"
    diff <(od -c "$want") <(od -c "$run_dir/$path") | head -20
  fi
done <<<"$expected_list"
[ $failed = 0 ] && echo "PASS $name"
exit $failed
