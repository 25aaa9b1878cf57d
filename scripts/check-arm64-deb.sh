#!/usr/bin/env bash
# Checks the arm64 package on this amd64 machine: the validators every package
# passes (scripts/validate-deb.sh), its files, with arm64 programs, its
# dependencies, which must be arm64 library packages that dpkg-shlibdeps
# found, its man page, made from --help under qemu, and its varnelo-cli, run
# under qemu on Chinese text and emoji.
# Usage: scripts/check-arm64-deb.sh [varnelo_<version>-<revision>_arm64.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "check-arm64-deb: FAILED: $*" >&2
  exit 1
}
if [ $# -gt 0 ]; then
  deb=$1
else
  deb=$(ls build/package-arm64/varnelo_*_arm64.deb)
fi
[ -f "$deb" ] || fail "no package at $deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "check-arm64-deb: validators on $(basename "$deb")" >&2
scripts/validate-deb.sh "$deb"
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/files"
app_id=io.github.varnelo.Varnelo
for path in /usr/bin/varnelo /usr/bin/varnelo-cli /usr/share/man/man1/varnelo.1.gz \
  /usr/share/man/man1/varnelo-cli.1.gz /usr/share/applications/$app_id.desktop \
  /usr/share/metainfo/$app_id.metainfo.xml /usr/share/icons/hicolor/scalable/apps/$app_id.svg \
  /usr/share/doc/varnelo/copyright /usr/share/doc/varnelo/changelog.Debian.gz; do
  grep -qxF ".$path" "$work/files" || fail "the package lacks $path"
done
dpkg-deb -x "$deb" "$work/root"
for program in varnelo varnelo-cli; do
  file -b "$work/root/usr/bin/$program" | grep -q 'ARM aarch64' ||
    fail "$program is $(file -b "$work/root/usr/bin/$program")"
done

# Every package Depends names exists for arm64 and is the one installed here,
# which the build linked against.
depends=$(dpkg-deb -f "$deb" Depends)
echo "check-arm64-deb: Depends: $depends" >&2
names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }' | sort -u)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo; do
  grep -qxF "$library" <<<"$names" || fail "Depends lacks $library"
done
for name in $names; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$name:arm64" 2>/dev/null)" = installed ] ||
    fail "$name, which Depends names, is no installed arm64 package"
done

man=$(zcat "$work/root/usr/share/man/man1/varnelo-cli.1.gz")
grep -qF -- '\-\-seed' <<<"$man" || fail "the man page of varnelo-cli lacks --seed"

cli() { qemu-aarch64 -L / "$work/root/usr/bin/varnelo-cli" "$@"; }
cli --version | grep -qF "$(dpkg-deb -f "$deb" Version | cut -d- -f1)" || fail "--version"
# Characters as a reader sees them; the thumb with its skin tone is one of them.
characters=(你 好 ， 世 界 🙂 👍🏽 a b c)
sample='你好，世界🙂👍🏽'$'\n''abc'
for kind in digit lower upper mixed; do
  case $kind in
    digit) filler='[0-9]' ;;
    lower) filler='[a-z]' ;;
    upper) filler='[A-Z]' ;;
    mixed) filler='[0-9a-z]' ;;
  esac
  out=$(printf '%s' "$sample" | cli -k "$kind" --seed 7) || fail "varnelo-cli -k $kind"
  back=$(printf '%s' "$out" | cli --restore) || fail "varnelo-cli --restore"
  LC_ALL=C.UTF-8 grep -Eqx "$(printf "%s$filler" "${characters[@]}")" <<<"$out" ||
    fail "-k $kind gave '$out'"
  [ "$back" = "$(printf '%s' "${characters[@]}")" ] || fail "--restore gave '$back'"
  echo "check-arm64-deb:   -k $kind: $out" >&2
done
status=0
printf '\xff' | cli >/dev/null 2>&1 || status=$?
[ $status -eq 2 ] || fail "invalid UTF-8 ended with status $status, not 2"
echo "check-arm64-deb: passed ($(stat -c %s "$deb") bytes)" >&2
