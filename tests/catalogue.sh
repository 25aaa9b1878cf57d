#!/usr/bin/env bash
# varnelo-cli's catalogues against its sources: po/varnelo.pot holds exactly
# the messages that the sources' Tr("…") calls hold today (po/make-pot.sh makes
# it afresh to compare), and every po/<language>.po gives each of them a
# translation that is neither empty nor marked fuzzy and keeps the message's
# %1…%9. The same checks must also refuse a catalogue that breaks each rule.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-catalogue.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Whether the translation catalogue $1 is complete for the template $2.
complete() {
  msgcmp "$1" "$2" 2>"$work/why" && msgfmt --check -o /dev/null "$1" 2>>"$work/why"
}

po/make-pot.sh "$work/fresh.pot"
# Every message of each in the other ("msgcmp A B": B's messages are all in A).
msgcmp --use-untranslated po/varnelo.pot "$work/fresh.pot" 2>"$work/why" ||
  fail "po/varnelo.pot lacks messages of the sources (scripts/update-po.sh): $(cat "$work/why")"
msgcmp --use-untranslated "$work/fresh.pot" po/varnelo.pot 2>"$work/why" ||
  fail "po/varnelo.pot has messages the sources no longer hold (scripts/update-po.sh): $(cat "$work/why")"

for po in po/*.po; do
  complete "$po" po/varnelo.pot || fail "$po: $(cat "$work/why")"
  obsolete=$(msgattrib --only-obsolete "$po")
  [ -z "$obsolete" ] || fail "$po keeps messages the sources no longer hold: $obsolete"
done

# The checks themselves, on copies of the Chinese catalogue that each break one
# rule, and on a template with a message more than the committed one.
broken() { # broken WHAT SED-SCRIPT
  sed "$2" po/zh_CN.po >"$work/broken.po"
  if cmp -s po/zh_CN.po "$work/broken.po"; then
    fail "the copy with $1 is no different: the test's edit no longer applies"
  elif complete "$work/broken.po" po/varnelo.pot; then
    fail "a catalogue with $1 passed"
  fi
}
broken "an empty translation" '0,/^msgstr "内存不足"$/s//msgstr ""/'
broken "a fuzzy translation" '0,/^msgid "out of memory"$/s//#, fuzzy\nmsgid "out of memory"/'
broken "a lost placeholder" '0,/^msgstr "%1: 没有此选项"$/s//msgstr "没有此选项"/'
broken "a placeholder too many" '0,/^msgstr "内存不足"$/s//msgstr "内存不足 %1"/'
printf '\nmsgid "a message of no source"\nmsgstr ""\n' >>"$work/fresh.pot"
msgcmp --use-untranslated po/varnelo.pot "$work/fresh.pot" 2>/dev/null &&
  fail "the committed template passed for one with a message more"

[ $failures -eq 0 ] || exit 1
echo "catalogues: $(ls po/*.po | wc -l) complete, po/varnelo.pot as the sources have it"
