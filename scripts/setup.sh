#!/usr/bin/env bash
# Installs what Varnelo needs from Debian's packages, by group; several groups
# may be named at once:
#   scripts/setup.sh run       building and running the program
#   scripts/setup.sh package   that, and making the Debian package (scripts/package.sh)
#   scripts/setup.sh [test]    that, and what the debug, release and sanitizer
#                              builds' tests need (the default; scripts/test.sh)
#   scripts/setup.sh web       that, and the web edition (scripts/test.sh web)
#   scripts/setup.sh windows   that, and the Windows edition (scripts/test.sh windows)
#   scripts/setup.sh fuzz      that, and clang for scripts/fuzz.sh
#   scripts/setup.sh deb       that, and the package checks (scripts/check-deb.sh)
#   scripts/setup.sh arm64     that, and the arm64 edition: Debian's cross compiler,
#                              the arm64 libraries beside the amd64 ones (multiarch)
#                              and qemu to run it (scripts/test.sh arm64)
#   scripts/setup.sh format    clang-format (scripts/check-format.sh)
#   scripts/setup.sh all       every group, and the tools of the benchmarks' scripts
#   scripts/setup.sh remove    removes again what these installed (see below)
# Idempotent: when every package is present it only asks dpkg and returns. While
# apt works it prints a line for every tenth of the download, the installation
# or the removal; apt's own output goes to build/setup.log.
# Every package it installs, with what apt pulls in for it, is written down in
# /var/lib/varnelo-setup/installed; "remove" purges those of them that nothing
# else on the machine depends on (what only suggests or recommends one does not
# keep it), and never a package that was there before.
set -euo pipefail
cd "$(dirname "$0")/.."
record=/var/lib/varnelo-setup/installed
log=$PWD/build/setup.log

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
# sudo drops the environment: the variable goes on apt's command line, so that
# no package stops to ask a question that nobody sees.
apt_get() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }

run=(
  build-essential cmake ninja-build
  python3 unicode-data # the core's grapheme tables are made from Unicode's files
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libjpeg62-turbo-dev libcli11-dev
  gettext # msgfmt for varnelo-cli's catalogues; xgettext and msgcmp for their test
  fonts-arphic-uming fonts-noto-color-emoji
)
package=(
  help2man file
)
test=(
  libbenchmark-dev doctest-dev
  xvfb xauth x11-utils xdotool
  dbus-daemon dbus-bin at-spi2-core # a session bus and an accessibility bus for the screen-reader test
  util-linux procps # setpriv and pgrep for the tests that start the program
  locales # the command line's Chinese test makes a Chinese locale where there is none
)
web=(
  emscripten node-acorn chromium node-ws # the core as WebAssembly, the page's test
  imagemagick                            # the page's icons
)
windows=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 nsis
  locales # the installer test makes a Chinese locale for Wine
)
fuzz=(
  clang libclang-rt-14-dev
)
deb=(
  desktop-file-utils appstream lintian debootstrap
)
format=(
  clang-format
)
# The arm64 libraries the build links against; doctest and CLI11 are headers,
# moc, rcc and uic the host's.
arm64=(
  g++-aarch64-linux-gnu qemu-user
  qt6-base-dev:arm64 qt6-qpa-plugins:arm64 libgl-dev:arm64 libjpeg62-turbo-dev:arm64
)
bench=(
  perl time git # bench/cli_throughput.sh
  pkg-config libjpeg-turbo-progs qrencode # remaking the pictures (resources/README.md)
)

started=$SECONDS
failed() {
  tail -n 30 "$log" >&2
  echo "setup: apt-get failed; its whole output is in $log" >&2
  exit 1
}

# apt's status lines (APT::Status-Fd) give the progress of the whole download
# (by bytes) and of the whole installation or removal; one line is printed per
# tenth, the rest of apt's and dpkg's output goes to the log.
progress() { # progress WORD-FOR-DPKG'S-WORK
  awk -v logfile="$log" -v work="$1" '
    /^(dl|pm)status:/ {
      split($0, field, ":")
      step = field[1] == "dlstatus" ? "downloading" : work
      percent = int(field[3])
      if (step != shown || int(percent / 10) > tenth) {
        description = $0
        sub(/^[^:]*:[^:]*:[^:]*:/, "", description)
        printf "setup: %-11s %3d %%  %s\n", step, percent, description
        fflush()
        shown = step
        tenth = int(percent / 10)
      }
      next
    }
    { print >> logfile; fflush(logfile) }'
}

# Whether a package is installed: one named with its architecture (name:arm64)
# for that architecture, one without for this machine's or for all. dpkg
# names every architecture's package of that name otherwise.
is_installed() {
  local name=${1%%:*} arch=${1#*:}
  [ "$arch" != "$1" ] || arch=$(dpkg --print-architecture)
  dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$name" 2>/dev/null |
    grep -qxE "installed ($arch|all)"
}

# The architectures this script added to dpkg, once none of their packages is left.
forget_architectures() {
  local arch architectures
  architectures=$(dirname "$record")/architectures
  [ -f "$architectures" ] || return 0
  for arch in $(sort -u "$architectures"); do
    if dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' | grep -qx "installed $arch"; then
      echo "setup: kept the architecture $arch, whose packages other ones need" >&2
    else
      "${as_root[@]}" dpkg --remove-architecture "$arch"
    fi
  done
}

remove() {
  local recorded=() p unneeded targets kept
  if [ -f "$record" ]; then
    while read -r p; do
      ! is_installed "$p" || recorded+=("$p")
    done < <(sort -u "$record")
  fi
  if [ ${#recorded[@]} -eq 0 ]; then
    echo "setup: nothing to remove: no package installed by this script is left" >&2
    exit 0
  fi
  need_root "no sudo to remove packages"
  echo "setup: finding which of the ${#recorded[@]} packages it installed nothing else needs" >&2
  mkdir -p "$(dirname "$log")"
  : >"$log"
  # What apt would take away once these are no longer wanted, the packages
  # that merely suggest or recommend them not counting.
  "${as_root[@]}" apt-mark auto "${recorded[@]}" >>"$log" 2>&1 || failed
  unneeded=$(apt-get -s -o APT::AutoRemove::RecommendsImportant=false \
    -o APT::AutoRemove::SuggestsImportant=false autoremove 2>>"$log" |
    awk '$1 == "Remv" { print $2 }')
  targets=$(LC_ALL=C comm -12 <(printf '%s\n' "${recorded[@]}" | LC_ALL=C sort) \
    <(LC_ALL=C sort <<<"$unneeded"))
  if [ -n "$targets" ]; then
    echo "setup: removing $(wc -l <<<"$targets") packages" >&2
    # shellcheck disable=SC2086 # one package name a word
    apt_get purge -y -q -o APT::Status-Fd=1 $targets 2>>"$log" | progress removing >&2 ||
      failed
  fi
  kept=$(LC_ALL=C comm -23 <(printf '%s\n' "${recorded[@]}" | LC_ALL=C sort) <(printf '%s\n' "$targets"))
  # shellcheck disable=SC2086 # the names on one line
  [ -z "$kept" ] || echo "setup: kept, since other packages depend on them:" $kept >&2
  forget_architectures
  "${as_root[@]}" rm -rf "$(dirname "$record")"
  echo "setup: removed in $((SECONDS - started)) s; apt's output is in $log" >&2
}

packages=()
for group in "${@:-test}"; do
  case $group in
    run) packages+=("${run[@]}") ;;
    package) packages+=("${run[@]}" "${package[@]}") ;;
    test) packages+=("${run[@]}" "${package[@]}" "${test[@]}") ;;
    web | windows | fuzz | deb)
      declare -n extra=$group
      packages+=("${run[@]}" "${package[@]}" "${test[@]}" "${extra[@]}")
      unset -n extra
      ;;
    format) packages+=("${format[@]}") ;;
    arm64) packages+=("${run[@]}" "${package[@]}" "${test[@]}" "${arm64[@]}") ;;
    all)
      packages+=("${run[@]}" "${package[@]}" "${test[@]}" "${web[@]}" "${windows[@]}" "${fuzz[@]}"
        "${deb[@]}" "${format[@]}" "${bench[@]}" "${arm64[@]}")
      ;;
    remove)
      remove
      exit 0
      ;;
    *)
      echo "usage: scripts/setup.sh [run|package|test|web|windows|fuzz|deb|format|arm64|all|remove]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | LC_ALL=C sort -u); do
  is_installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

need_root "missing packages (${missing[*]}) and no sudo to install them"

echo "setup: installing ${#missing[@]} packages and what they need: ${missing[*]}" >&2
mkdir -p "$(dirname "$log")"
: >"$log"
# A package named with another architecture (multiarch) needs dpkg to know
# that architecture; "remove" forgets it again once none of its packages is left.
for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*://p' | sort -u); do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "setup: adding the architecture $arch to dpkg" >&2
    "${as_root[@]}" dpkg --add-architecture "$arch"
    "${as_root[@]}" mkdir -p "$(dirname "$record")"
    echo "$arch" | "${as_root[@]}" tee -a "$(dirname "$record")/architectures" >/dev/null
  fi
done
echo "setup: reading Debian's package lists" >&2
apt_get update -q >>"$log" 2>&1 || failed
# Nothing already installed may go: another architecture's libraries must be
# of the same versions as the native ones, which apt may only upgrade.
removals=$(apt-get -s install --no-install-recommends "${missing[@]}" 2>>"$log" |
  awk '$1 == "Remv" { print $2 }')
if [ -n "$removals" ]; then
  echo "setup: installing these would remove" $removals "; nothing installed" >&2
  exit 1
fi
# The installed packages as apt names them: a foreign architecture's with it.
installed() {
  dpkg-query -W -f='${db:Status-Status} ${Package} ${Architecture}\n' |
    awk -v native="$(dpkg --print-architecture)" '$1 == "installed" {
      print ($3 == native || $3 == "all") ? $2 : $2 ":" $3 }' | LC_ALL=C sort
}
before=$(installed)
apt_get install -y -q --no-install-recommends -o APT::Status-Fd=1 "${missing[@]}" 2>>"$log" |
  progress installing >&2 || failed
"${as_root[@]}" mkdir -p "$(dirname "$record")"
LC_ALL=C comm -13 <(cat <<<"$before") <(installed) | "${as_root[@]}" tee -a "$record" >/dev/null
grep -E '^(Need to get|After this operation)' "$log" | sed 's/^/setup: /' >&2 || true
echo "setup: done in $((SECONDS - started)) s; apt's output is in $log" >&2
