#!/usr/bin/env bash
# The Windows installer under Wine, used as a user uses it: a silent install in
# Chinese (the system's language) puts the programs, the readme, the Start-menu
# and desktop shortcuts and the uninstall entry in place; every shortcut points
# to a program that exists, and the program's shortcuts start its window (opened
# through the shell, then closed). An install in English over it first removes
# the Chinese one. A silent uninstall then leaves the files and the registry of
# the prefix exactly as they were before.
# Usage: windows_installer.sh INSTALLER.exe OPEN_SHORTCUT.exe VERSION   (WINEPREFIX set, Wine running)
set -euo pipefail
installer=$1
opener=$2
version=$3                 # the project's version, all four parts
short_version=${version%.*.*} # the caption's: major.minor
[ -f "$installer" ] || { echo "no installer at $installer: run cpack first" >&2; exit 1; }
: "${WINEPREFIX:?}"
drive="$WINEPREFIX/drive_c"
folder="$drive/Program Files/Varnelo"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Varnelo"
desktop="$drive/users/Public/Desktop"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnelo'
# Shortcuts stay inside the prefix: no menu entries on the host's desktop.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
work=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Wine takes the system's language from the Unix locale; a Chinese one is made
# here, beside the test, so that the machine needs none installed.
localedef -i zh_CN -f UTF-8 "$work/zh_CN.UTF-8" 2>/dev/null || [ -d "$work/zh_CN.UTF-8" ] ||
  fail "could not make a Chinese locale (localedef, from Debian's locales package)"
in_chinese() { LOCPATH="$work" LC_ALL=zh_CN.UTF-8 "$@"; }
in_english() { LC_ALL=C.UTF-8 "$@"; }

# What install and uninstall may touch: the files of drive C: and the machine's
# and the user's registry.
snapshot() {
  (cd "$drive" && find . | LC_ALL=C sort) >"$1.files"
  for hive in HKLM HKCU; do
    wine reg export "$hive" "$work/$hive.reg" /y >/dev/null 2>&1
    iconv -f UTF-16LE -t UTF-8 "$work/$hive.reg" | tr -d '\r' >"$1.$hive"
  done
}
# The registry as lines "[key] value", so that a diff names the key. Wine
# rewrites the code pages under Nls\Codepage for the locale of whichever
# program it started last (other tests run beside this one, some in Chinese):
# they are Wine's, not the installer's.
keyed() {
  awk '/^\[/ { key = $0; next } NF { print key, $0 }' "$1" |
    grep -v -F '\Control\Nls\Codepage] '
}

snapshot "$work/before"

in_chinese wine "$installer" /S
for file in varnelo.exe varnelo-cli.exe README.txt LICENSE.txt Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "$file was not installed"
done
wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall entry in the registry"
# The user's readme, not the developer's: Chinese first, no build instructions.
head -c 200 "$folder/README.txt" | grep -q 'Varnelo' || fail "README.txt does not name Varnelo"
grep -q '卸载' "$folder/README.txt" || fail "README.txt says nothing of uninstalling in Chinese"
! grep -q -E 'cmake|scripts/' "$folder/README.txt" || fail "README.txt holds build instructions"

# The Chinese installer named its entries in Chinese.
expected="卸载 Varnelo.lnk
Varnelo.lnk"
[ "$(ls "$menu" | LC_ALL=C sort)" = "$(LC_ALL=C sort <<<"$expected")" ] ||
  fail "the Start-menu folder holds: $(ls "$menu")"
[ -f "$desktop/Varnelo.lnk" ] || fail "no desktop shortcut"

# Every shortcut to the window starts it, and it ends when its window closes.
for link in "$menu/Varnelo.lnk" "$desktop/Varnelo.lnk"; do
  report=$(wine "$opener" "$(winepath -w "$link" 2>/dev/null)" | tr -d '\r') ||
    fail "$(basename "$link"): $report"
  grep -qx 'target: C:\\Program Files\\Varnelo\\varnelo.exe' <<<"$report" ||
    fail "$link points elsewhere: $report"
  grep -qxF "window: Varnelo$short_version" <<<"$report" || fail "$link started no window: $report"
done
# The uninstaller's shortcut points to it (opening it would ask questions).
report=$(wine "$opener" /target-only "$(winepath -w "$menu/卸载 Varnelo.lnk" 2>/dev/null)" |
  tr -d '\r') || fail "uninstall shortcut: $report"
grep -qx 'target: C:\\Program Files\\Varnelo\\Uninstall.exe' <<<"$report" ||
  fail "the uninstall shortcut points elsewhere: $report"

said=$(wine "C:\\Program Files\\Varnelo\\varnelo-cli.exe" --version | tr -d '\r')
[ "$said" = "varnelo-cli $version" ] || fail "installed varnelo-cli says '$said'"
output=$(printf 'ab' | wine "C:\\Program Files\\Varnelo\\varnelo-cli.exe" --seed 1)
[[ "$output" =~ ^a[0-9]b[0-9]$ ]] || fail "installed varnelo-cli wrote '$output'"

# Installed again, in English: the Chinese installation goes first.
in_english wine "$installer" /S
expected="Uninstall Varnelo.lnk
Varnelo.lnk"
[ "$(ls "$menu" | LC_ALL=C sort)" = "$(LC_ALL=C sort <<<"$expected")" ] ||
  fail "after an English install over it, the Start-menu folder holds: $(ls "$menu")"
[ -f "$folder/varnelo.exe" ] || fail "the English install left no varnelo.exe"

# The uninstaller, as "Apps and Features" runs it silently, copies itself away
# and removes everything in the background.
quiet=$(wine reg query "$key" /v QuietUninstallString | tr -d '\r' |
  sed -n 's/.*REG_SZ *//p')
# It reads "PROGRAM" ARGUMENTS.
uninstaller=$(sed -n 's/^"\([^"]*\)" .*/\1/p' <<<"$quiet")
arguments=$(sed -n 's/^"[^"]*" \(.*\)/\1/p' <<<"$quiet")
[ "$uninstaller" = 'C:\Program Files\Varnelo\Uninstall.exe' ] && [ "$arguments" = /S ] ||
  fail "QuietUninstallString is '$quiet'"
in_english wine "$uninstaller" $arguments
gone() { [ ! -e "$folder" ] && [ ! -e "$menu" ] && ! wine reg query "$key" >/dev/null 2>&1; }
for _ in $(seq 150); do
  gone && break
  sleep 0.2
done
gone || fail "uninstalling left the folder, the Start-menu folder or the uninstall entry"
# The uninstaller's copy in the temporary folder removes itself at the next
# start of Windows, as it must (it cannot delete itself while it runs): start
# Wine's Windows again once it has ended.
for _ in $(seq 100); do
  ls "$drive"/users/*/Temp/~nsu*.tmp/Un.exe >/dev/null 2>&1 || break
  pgrep -f 'Un\.exe' >/dev/null || break
  sleep 0.2
done
wine wineboot -r >/dev/null 2>&1

snapshot "$work/after"
diff "$work/before.files" "$work/after.files" >&2 || fail "files differ after uninstalling (< before, > after)"
for hive in HKLM HKCU; do
  diff <(keyed "$work/before.$hive") <(keyed "$work/after.$hive") >&2 ||
    fail "$hive differs after uninstalling (< before, > after)"
done
echo "installer: install (Chinese, then English over it), shortcuts, uninstall passed"
