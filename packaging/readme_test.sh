#!/usr/bin/env bash
# The README as a user reads it, also installed as plain text:
# - no "\|": Markdown needs it inside a table cell, and in the plain text it is two characters
#   that a user would type;
# - every self-contained example of a "```sh" block runs as written, in README order, from a copy
#   of the clone's samples with an empty out/, with the built commands first on PATH: exit
#   status 0, nothing on standard error but twoup's closing "twoup: N pages on M sheets" and
#   where a pdf: or png: printer drew the pages ("zov: LPT1: drawn into out/x.pdf"), no
#   "No match found". Not run: the build and install steps, variable settings, synopsis lines
#   and lines with words in capitals that stand for the user's own (FILE, QUEUE ...), and
#   VANDRELO (it needs a terminal).
# Usage: readme_test.sh README SAMPLES_DIR COMMAND...
set -uo pipefail

readme=$1
samples=$2
shift 2

failures=0
fail() {
  echo "readme_test: $*" >&2
  failures=$((failures + 1))
}

if grep -n '\\|' "$readme"; then
  fail "a \\| above: put the command or marker in a code block, not a table cell"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/laserkit-readme.XXXXXX")
# Removing the runtime folder also ends a resident ZENKO that an example left on.
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/work" "$scratch/work/out"
mkdir -m 0700 "$scratch/runtime"
for command in "$@"; do
  ln -s "$(realpath "$command")" "$scratch/bin/$(basename "$command")"
done
cp -r "$samples" "$scratch/work/samples"
cp "$readme" "$scratch/work/README.md"

# Printers are files here, and the resident filter finds its folder through XDG_RUNTIME_DIR as
# in a desktop session.
export PATH="$scratch/bin:$PATH"
export XDG_RUNTIME_DIR=$scratch/runtime
unset ZENKO_RUNTIME_DIR
export LPT1=$scratch/lpt1.pcl LPT2=$scratch/lpt2.pcl LPT3=$scratch/lpt3.pcl

not_an_example() {
  local line=$1 code
  code=${line%%#*}
  code=$(sed -E 's/\$\{?[A-Za-z_][A-Za-z0-9_]*\}?//g' <<< "$code")
  [[ -z ${code// /} ]] && return 0
  [[ $code =~ ^(scripts/|cmake|ctest|sudo|export) ]] && return 0
  [[ $code =~ ^[A-Za-z0-9_]+=[^[:space:]]*[[:space:]]*$ ]] && return 0
  [[ $code == *"["* ]] && return 0
  [[ $code == *VANDRELO* ]] && return 0
  grep -qP '\b(?!(ZENKO|TALMOR|LPT[123]|PRN|README)\b)[A-Z][A-Z0-9_-]{2,}\b' <<< "$code"
}

ran=0
while IFS= read -r line; do
  not_an_example "$line" && continue
  ran=$((ran + 1))
  status=0
  output=$(cd "$scratch/work" && bash -c "$line" 2> "$scratch/stderr") || status=$?
  # Every twoup job ends with its summary line; anything else there is a complaint.
  errors=$(grep -Ev '^(twoup: [0-9]+ pages? on [0-9]+ sheets?|[A-Za-z]+: LPT[123]: drawn into .*)$' \
    "$scratch/stderr")
  if [[ $status -ne 0 || -n $errors || $output == *"No match found"* ]]; then
    fail "$line: exit status $status; $output $errors"
  fi
done < <(awk '/^```sh$/ { in_block = 1; next } /^```/ { in_block = 0 } in_block' "$readme")

# The marker examples print with the filter on: no marker left as it stands.
for printout in note letter; do
  if grep -qF '|B|' "$scratch/work/out/$printout.pcl"; then
    fail "out/$printout.pcl holds |B| as it stands: the filter was off for the marker examples"
  fi
done

[[ $ran -gt 0 ]] || fail "no example found to run"
echo "readme_test: $ran examples run, $failures failures"
[[ $failures -eq 0 ]]
