#!/usr/bin/env bash
# Drives varnelo-cli's bash completion as bash does on Tab: sources the file,
# takes the function that `complete -p varnelo-cli` names, sets COMP_WORDS and
# COMP_CWORD for a command line and reads COMPREPLY. The options, kinds and
# units it should offer come from the program's own --help.
# Usage: tests/completion.sh PATH-TO-varnelo-cli
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cli=$1
failures=0

help=$(LC_ALL=C "$cli" --help) || { echo "FAILED: $cli --help" >&2; exit 1; }
options=$(grep -E '^  -' <<<"$help" | awk '{ print $1 }' | tr , '\n' | LC_ALL=C sort)
choices() { sed -nE "s/.*$1 [A-Z]+:\{([^}]*)\}.*/\1/p" <<<"$help" | tr , '\n' | LC_ALL=C sort; }
kinds=$(choices --kind)
units=$(choices --unit)
[ "$(wc -l <<<"$kinds")" -eq 4 ] && [ "$(wc -l <<<"$units")" -eq 2 ] ||
  { echo "FAILED: no kinds or units in --help: $kinds / $units" >&2; exit 1; }

# shellcheck source=../resources/completions/varnelo-cli.bash
source "$source_dir/resources/completions/varnelo-cli.bash"
registered=$(complete -p varnelo-cli) || { echo "FAILED: nothing completes varnelo-cli" >&2; exit 1; }
function=$(sed -nE 's/.* -F ([^ ]+) .*/\1/p' <<<"$registered")
[ -n "$function" ] || { echo "FAILED: no function in '$registered'" >&2; exit 1; }

# What Tab offers for the command line's words, the last one being completed
# (bash splits at "=" too, so "--kind=m" is the words --kind, = and m).
offered() {
  COMP_WORDS=(varnelo-cli "$@")
  COMP_CWORD=$#
  COMP_LINE="varnelo-cli $*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" varnelo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
check() { # check NAME EXPECTED WORD...
  local name=$1 expected=$2 got
  shift 2
  got=$(offered "$@")
  if [ "$got" != "$expected" ]; then
    echo "FAILED: $name: varnelo-cli $*<Tab> offered:" >&2
    printf '  [%s]\n' "$got" >&2
    echo "  instead of:" >&2
    printf '  [%s]\n' "$expected" >&2
    failures=$((failures + 1))
  fi
}

dir=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-completion.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/other"
touch "$dir/out.txt" "$dir/with space.txt" "$dir/-dash.txt" "$dir/中文.txt"
lines() { printf '%s\n' "$@" | LC_ALL=C sort; }

check "-k offers the kinds" "$kinds" -k ''
check "--kind offers the kinds" "$kinds" --kind ''
check "--kind= offers the kinds" "$kinds" --kind = ''
check "a kind's start" mixed --kind = m
check "-k after other options" "$(lines lower)" --seed 4 -o x -k l
check "--unit offers the units" "$units" --unit ''
check "--unit= with a start" code-point --unit = c
check "a dash offers every option" "$options" -
check "a long option's start" --restore --re
check "--seed offers nothing" "" --seed ''
check "-o offers files" "$(lines "$dir/other" "$dir/out.txt")" -o "$dir/o"
check "--output= offers files" "$(lines "$dir/other" "$dir/out.txt")" --output = "$dir/o"
check "inputs are files" "$(lines "$dir/-dash.txt" "$dir/other" "$dir/out.txt" "$dir/with space.txt" "$dir/中文.txt")" "$dir/"
check "a name with a space is one" "$dir/with space.txt" -k lower "$dir/w"
check "a Chinese name" "$dir/中文.txt" "$dir/中"
check "after -- a dash starts a file" "$dir/-dash.txt" -- "$dir/-"
check "after a kind, files again" "$(lines "$dir/out.txt")" -k digit "$dir/ou"

[ $failures -eq 0 ] || exit 1
echo "bash completion: $(wc -l <<<"$options") options, $(wc -l <<<"$kinds") kinds, $(wc -l <<<"$units") units"
