#!/usr/bin/env bash
# The Windows installer under Wine: a silent install puts the programs and a
# Start-menu entry in place, the installed program starts (and holds its
# single-instance guard), and a silent uninstall leaves nothing behind.
# Usage: windows_installer.sh INSTALLER.exe   (WINEPREFIX set, Wine running)
set -euo pipefail
installer=$1
[ -f "$installer" ] || { echo "no installer at $installer: run cpack first" >&2; exit 1; }
: "${WINEPREFIX:?}"
folder="$WINEPREFIX/drive_c/Program Files/Varnelo"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Varnelo"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnelo'
fail() { echo "FAIL: $*" >&2; exit 1; }

wine "$installer" /S
for file in varnelo.exe varnelo-cli.exe README.txt Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "$file was not installed"
done
[ -f "$menu/Varnelo.lnk" ] || fail "no Start-menu entry"
wine reg query "$key" >/dev/null 2>&1 || fail "no uninstall entry in the registry"

version=$(wine "C:\\Program Files\\Varnelo\\varnelo-cli.exe" --version | tr -d '\r')
[ "$version" = "varnelo-cli 1.0.0.0" ] || fail "installed varnelo-cli says '$version'"
output=$(printf 'ab' | wine "C:\\Program Files\\Varnelo\\varnelo-cli.exe" --seed 1)
[[ "$output" =~ ^a[0-9]b[0-9]$ ]] || fail "installed varnelo-cli wrote '$output'"

# The window runs; a second start then finds the guard taken and ends with 0.
wine "C:\\Program Files\\Varnelo\\varnelo.exe" &
program=$!
sleep 3
kill -0 "$program" 2>/dev/null || fail "the installed varnelo.exe did not keep running"
timeout 30 wine "C:\\Program Files\\Varnelo\\varnelo.exe" || fail "a second start did not end with 0"
kill -0 "$program" 2>/dev/null || fail "a second start ended the first"
kill "$program"
wait "$program" 2>/dev/null || true

# The uninstaller copies itself away and removes everything in the background.
wine "C:\\Program Files\\Varnelo\\Uninstall.exe" /S
gone() { [ ! -e "$folder" ] && [ ! -e "$menu" ] && ! wine reg query "$key" >/dev/null 2>&1; }
for _ in $(seq 150); do
  gone && break
  sleep 0.2
done
[ ! -e "$folder" ] || fail "the program folder is still there: $(ls "$folder")"
[ ! -e "$menu" ] || fail "the Start-menu entry is still there"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is still in the registry"; fi
echo "installer: install, start and uninstall passed"
