#!/usr/bin/env bash
# Installs what Varnelo needs from Debian's packages, by group:
#   scripts/setup.sh run       building and running the program
#   scripts/setup.sh package   that, and making the Debian package (scripts/package.sh)
#   scripts/setup.sh [test]    all of it, and what the tests, the benchmarks, the
#                              Windows edition and the package checks need (the default)
#   scripts/setup.sh remove    removes again what these installed (see below)
# Idempotent: when every package is present it only asks dpkg and returns. While
# apt works it prints a line for every tenth of the download and of the installation.
# Every package it installs, with what apt pulls in for it, is written down in
# /var/lib/varnelo-setup/installed; "remove" purges those of them that nothing
# else on the machine depends on (what only suggests or recommends one does not
# keep it), and never a package that was there before.
set -euo pipefail
record=/var/lib/varnelo-setup/installed

as_root=()
need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      as_root=(sudo)
    else
      echo "setup: $1; run this script as root" >&2
      exit 1
    fi
  fi
}

run=(
  build-essential cmake ninja-build
  python3 unicode-data # the core's grapheme tables are made from Unicode's files
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libjpeg62-turbo-dev libcli11-dev
  fonts-arphic-uming fonts-noto-color-emoji
)
package=(
  help2man file
)
test=(
  pkg-config git
  libjpeg-turbo-progs qrencode
  libbenchmark-dev doctest-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils xdotool imagemagick
  dbus-daemon dbus-bin at-spi2-core # a session bus and an accessibility bus for the screen-reader test
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis
  locales # the installer test makes a Chinese locale for Wine
  desktop-file-utils appstream lintian debootstrap
  util-linux procps perl time
  emscripten node-acorn chromium node-ws # the web edition: its core as WebAssembly, its tests
)

case ${1:-test} in
  run) packages=("${run[@]}") ;;
  package) packages=("${run[@]}" "${package[@]}") ;;
  test) packages=("${run[@]}" "${package[@]}" "${test[@]}") ;;
  remove)
    recorded=()
    if [ -f "$record" ]; then
      while read -r p; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
        [ "$status" != installed ] || recorded+=("$p")
      done < <(sort -u "$record")
    fi
    if [ ${#recorded[@]} -eq 0 ]; then
      echo "setup: nothing to remove: no package installed by this script is left" >&2
      exit 0
    fi
    need_root "no sudo to remove packages"
    export DEBIAN_FRONTEND=noninteractive
    # What apt would take away once these are no longer wanted, the packages
    # that merely suggest or recommend them not counting.
    "${as_root[@]}" apt-mark auto "${recorded[@]}" >/dev/null
    unneeded=$(apt-get -s -o APT::AutoRemove::RecommendsImportant=false \
      -o APT::AutoRemove::SuggestsImportant=false autoremove | awk '$1 == "Remv" { print $2 }')
    targets=$(LC_ALL=C comm -12 <(printf '%s\n' "${recorded[@]}" | LC_ALL=C sort) \
      <(LC_ALL=C sort <<<"$unneeded"))
    if [ -n "$targets" ]; then
      # shellcheck disable=SC2086 # one package name a word
      "${as_root[@]}" apt-get purge -y -q $targets
    fi
    kept=$(LC_ALL=C comm -23 <(printf '%s\n' "${recorded[@]}" | LC_ALL=C sort) <(printf '%s\n' "$targets"))
    [ -z "$kept" ] || echo "setup: kept, since other packages depend on them:" $kept >&2
    "${as_root[@]}" rm -rf "$(dirname "$record")"
    echo "setup: removed" >&2
    exit 0
    ;;
  *)
    echo "usage: scripts/setup.sh [run|package|test|remove]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

need_root "missing packages (${missing[*]}) and no sudo to install them"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed() {
  tail -n 30 "$log" >&2
  echo "setup: apt-get failed" >&2
  exit 1
}

# apt's status lines (APT::Status-Fd) give the progress of the whole download
# (by bytes) and of the whole installation; one line is printed per tenth, the
# rest of apt's and dpkg's chatter is kept for the error message.
progress() {
  awk -v logfile="$log" '
    /^(dl|pm)status:/ {
      split($0, field, ":")
      step = field[1] == "dlstatus" ? "downloading" : "installing "
      percent = int(field[3])
      if (step != shown || int(percent / 10) > tenth) {
        description = $0
        sub(/^[^:]*:[^:]*:[^:]*:/, "", description)
        printf "setup: %s %3d %%  %s\n", step, percent, description
        fflush()
        shown = step
        tenth = int(percent / 10)
      }
      next
    }
    { print >> logfile }'
}

echo "setup: installing ${#missing[@]} packages and what they need: ${missing[*]}" >&2
echo "setup: reading Debian's package lists" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq >"$log" 2>&1 || failed
# The installed packages as apt names them: a foreign architecture's with it.
installed() {
  dpkg-query -W -f='${db:Status-Status} ${Package} ${Architecture}\n' |
    awk -v native="$(dpkg --print-architecture)" '$1 == "installed" {
      print ($3 == native || $3 == "all") ? $2 : $2 ":" $3 }' | LC_ALL=C sort
}
before=$(installed)
"${as_root[@]}" apt-get install -y -qq --no-install-recommends -o APT::Status-Fd=1 \
  "${missing[@]}" 2>>"$log" | progress >&2 || failed
"${as_root[@]}" mkdir -p "$(dirname "$record")"
LC_ALL=C comm -13 <(cat <<<"$before") <(installed) | "${as_root[@]}" tee -a "$record" >/dev/null
echo "setup: done" >&2
