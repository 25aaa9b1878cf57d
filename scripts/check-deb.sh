#!/usr/bin/env bash
# Proves that the Debian package carries everything it needs. Checks it with
# lintian, desktop-file-validate and appstreamcli; then makes a fresh, minimal
# Debian 12 tree with debootstrap from the Debian mirror apt is configured with,
# installs the package there with apt as a user would, and in that tree runs
# varnelo-cli on Chinese text and emoji, opens the window under Xvfb, reads the
# man pages, purges the package and compares the tree's files with before.
# Usage (as root): scripts/check-deb.sh [varnelo_<version>_amd64.deb]
# Without an argument scripts/package.sh builds the package first.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
step() { printf 'check-deb: %s (%d s)\n' "$*" $((SECONDS - started)) >&2; }
fail() {
  echo "check-deb: FAILED: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root for debootstrap, chroot and mount"
scripts/setup.sh deb
if [ $# -gt 0 ]; then
  deb=$(realpath "$1")
else
  scripts/package.sh >&2
  deb=$(realpath build/package/varnelo_*.deb)
fi
[ -f "$deb" ] || fail "no package at $deb"
package_name=$(dpkg-deb -f "$deb" Package)
# The window's caption: the name, then the version's major and minor parts.
caption="Varnelo$(dpkg-deb -f "$deb" Version | cut -d. -f1,2)"
suite=bookworm
work=$(mktemp -d "${TMPDIR:-/var/tmp}/varnelo-check.XXXXXX")
root=$work/root
log=$work/log
host_cache=/var/cache/apt/archives

# Whatever happens: end what still runs in the tree (only this script starts
# anything there), unmount what was mounted, newest first, and remove the tree
# only once nothing is mounted in it.
end_tree_processes() {
  local pid
  for pid in /proc/[0-9]*; do
    if [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ]; then
      kill "$@" "${pid#/proc/}" 2>/dev/null || true
    fi
  done
}
cleanup() {
  local status=$? target left
  set +e
  exec 1>&8 2>&9 # a signal may end the script inside a redirected command
  end_tree_processes -9
  sleep 0.2
  for target in $(awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount "$target" 2>/dev/null || umount -l "$target" || true
  done
  left=$(awk -v r="$root/" 'index($2, r) == 1' /proc/self/mounts)
  if [ -n "$left" ]; then
    echo "check-deb: still mounted, so $work is left in place:" >&2
    echo "$left" >&2
  else
    [ $status -eq 0 ] || { [ -f "$log" ] && tail -n 40 "$log" >&2; }
    rm -rf --one-file-system "$work"
  fi
  [ $status -eq 0 ] || echo "check-deb: FAILED after $((SECONDS - started)) s" >&2
}
exec 8>&1 9>&2
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# The URI of the first enabled "deb" source for a suite, from one-line
# sources.list files or deb822 .sources files.
debian_uri() {
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v want="$1" '$1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == want) print $i
      }'
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk -v want="$1" 'BEGIN { RS = ""; FS = "\n" } {
        uris = suites = types = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/ || !match($i, /^[A-Za-z-]+:/)) continue
          key = tolower(substr($i, 1, RLENGTH - 1)); value = substr($i, RLENGTH + 1)
          if (key == "uris") uris = value
          else if (key == "suites") suites = value
          else if (key == "types") types = value
          else if (key == "enabled") enabled = value
        }
        if (enabled ~ /no/ || (" " types " ") !~ / deb /) next
        n = split(suites, s, " ")
        for (j = 1; j <= n; j++) if (s[j] == want) { split(uris, u, " "); print u[1] }
      }'
  } | head -n 1
}

step "lintian, desktop-file-validate and appstreamcli on $(basename "$deb")"
scripts/validate-deb.sh "$deb" || fail "the package's validators"

mirror=$(debian_uri "$suite")
security=$(debian_uri "$suite-security")
[ -n "$mirror" ] || fail "no Debian mirror for $suite in /etc/apt/sources.list(.d)"
eval "$(apt-config shell http_proxy Acquire::http::Proxy)"
[ -n "${http_proxy:-}" ] && export http_proxy

# debootstrap keeps what it downloads in apt's own cache and takes what is
# already there, checked against the mirror's checksums.
step "debootstrap $suite (minbase) from $mirror"
debootstrap --variant=minbase --cache-dir="$host_cache" "$suite" "$root" "$mirror" >"$log" 2>&1 ||
  fail "debootstrap"
{
  echo "deb $mirror $suite main"
  echo "deb $mirror $suite-updates main"
  [ -z "$security" ] || echo "deb $security $suite-security main"
} >"$root/etc/apt/sources.list"
[ -z "${http_proxy:-}" ] || echo "Acquire::http::Proxy \"$http_proxy\";" >"$root/etc/apt/apt.conf.d/01proxy"
# No services start in the tree.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
# apt in the tree starts from the packages apt's cache already holds.
find "$host_cache" -maxdepth 1 -name '*.deb' -exec cp -l -t "$root/var/cache/apt/archives" {} + \
  2>/dev/null || true

in_tree() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
apt_in_tree() { in_tree apt-get -q -o Acquire::Retries=3 "$@" >>"$log" 2>&1; }

step "apt-get update; the test tools (Xvfb, xdotool, xprop, man-db)"
apt_in_tree update || fail "apt-get update in the tree"
apt_in_tree install -y --no-install-recommends xvfb xauth xdotool x11-utils man-db ||
  fail "installing the test tools"

# Every path in the tree outside the places that change on their own.
snapshot() {
  in_tree find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /root -o -path /var/cache -o -path /var/log -o -path /var/lib/apt \
    -o -path /var/lib/dpkg \) -prune \
    -o -print | LC_ALL=C sort
}
snapshot >"$work/before"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
: >"$log"
in_tree apt-get install -y -o Acquire::Retries=3 "./tmp/$(basename "$deb")" >"$log" 2>&1 ||
  fail "apt-get install of the package"
grep -E "^(Need to get|After this operation)" "$log" | sed 's/^/check-deb:   /' >&2 || true
in_tree dpkg -L "$package_name" >"$work/files"

step "varnelo-cli on Chinese text and emoji"
# Characters as a reader sees them; the thumb with its skin tone is one of them.
characters=(你 好 ， 世 界 🙂 👍🏽 a b c)
sample='你好，世界🙂👍🏽'$'\n''abc'
joined=$(printf '%s' "${characters[@]}")
for kind in digit lower upper mixed; do
  case $kind in
    digit) filler='[0-9]' ;;
    lower) filler='[a-z]' ;;
    upper) filler='[A-Z]' ;;
    mixed) filler='[0-9a-z]' ;;
  esac
  out=$(printf '%s' "$sample" | in_tree varnelo-cli -k "$kind" --seed 7) || fail "varnelo-cli -k $kind"
  again=$(printf '%s' "$sample" | in_tree varnelo-cli -k "$kind" --seed 7)
  back=$(printf '%s' "$out" | in_tree varnelo-cli --restore) || fail "varnelo-cli --restore"
  # One filler of the kind after each character, the line break gone.
  LC_ALL=C.UTF-8 grep -Eqx "$(printf "%s$filler" "${characters[@]}")" <<<"$out" ||
    fail "-k $kind gave '$out'"
  [ "$again" = "$out" ] || fail "-k $kind --seed 7 gave '$out', then '$again'"
  [ "$back" = "$joined" ] || fail "--restore gave '$back'"
  echo "check-deb:   -k $kind: $out" >&2
done
status=0
printf '\xff' | in_tree varnelo-cli >/dev/null 2>&1 || status=$?
[ $status -eq 2 ] || fail "invalid UTF-8 ended with status $status, not 2"

step "varnelo without a display, then under Xvfb"
status=0
message=$(in_tree varnelo 2>&1 >/dev/null) || status=$?
[ $status -eq 1 ] && [ "$(wc -l <<<"$message")" -eq 1 ] ||
  fail "without a display: status $status, '$message'"
echo "check-deb:   without a display: $message" >&2
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin Xvfb -displayfd 3 -screen 0 1024x768x24 \
  -nolisten tcp 3>"$root/tmp/display" >>"$log" 2>&1 &
for _ in $(seq 100); do
  [ -s "$root/tmp/display" ] && break
  sleep 0.1
done
display=:$(cat "$root/tmp/display")
[ "$display" != : ] || fail "Xvfb did not start"
mkdir -m 700 "$root/tmp/runtime"
shown=$SECONDS
in_tree DISPLAY="$display" XDG_RUNTIME_DIR=/tmp/runtime varnelo >>"$log" 2>&1 &
window=
for _ in $(seq 300); do
  window=$(in_tree DISPLAY="$display" xdotool search --name "^${caption//./\\.}\$" 2>/dev/null | head -n 1) &&
    [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled $caption"
class=$(in_tree DISPLAY="$display" xprop -id "$window" WM_CLASS | sed -E 's/.*, "([^"]*)"$/\1/')
wanted=$(sed -n 's/^StartupWMClass=//p' "$root"/usr/share/applications/*.desktop)
[ "$class" = "$wanted" ] || fail "window class '$class', desktop entry says '$wanted'"
echo "check-deb:   window $caption after $((SECONDS - shown)) s, class $class" >&2
end_tree_processes
wait || true

step "man varnelo-cli, man varnelo"
for page in varnelo-cli varnelo; do
  text=$(in_tree MANWIDTH=80 man "$page" 2>"$work/man-errors") || fail "man $page"
  [ ! -s "$work/man-errors" ] || fail "man $page: $(cat "$work/man-errors")"
  grep -q '^SYNOPSIS' <<<"$text" && grep -q "^ *$page " <<<"$text" || fail "man $page: '$text'"
done
grep -q -- '--seed' <<<"$(in_tree MANWIDTH=80 man varnelo-cli)" || fail "man varnelo-cli lacks --seed"
text=$(in_tree MANWIDTH=80 man -L zh_CN varnelo-cli 2>"$work/man-errors") || fail "man -L zh_CN varnelo-cli"
[ ! -s "$work/man-errors" ] && grep -q '^概述' <<<"$text" && grep -q -- '--seed' <<<"$text" ||
  fail "man -L zh_CN varnelo-cli: '$text' $(cat "$work/man-errors")"

step "varnelo-cli in Chinese; its bash completion"
# LANGUAGE picks the catalogue in C.UTF-8, the one locale a minimal tree has.
message=$(in_tree LANGUAGE=zh_CN varnelo-cli --bogus 2>&1) && status=0 || status=$?
[ $status -eq 2 ] && grep -q '没有此选项' <<<"$message" || fail "in Chinese: status $status, '$message'"
echo "check-deb:   $message" >&2
kinds=$(in_tree bash -c 'source /usr/share/bash-completion/completions/varnelo-cli &&
  COMP_WORDS=(varnelo-cli -k "") COMP_CWORD=2 && _varnelo_cli && echo "${COMPREPLY[*]}"') ||
  fail "the bash completion"
[ "$kinds" = "digit lower upper mixed" ] || fail "the bash completion offers '$kinds' after -k"

# Purging the package takes away exactly its own files: those dpkg lists for it,
# but for the folders other packages share.
step "apt-get purge $package_name"
rm -f "$root/tmp/$(basename "$deb")"
snapshot >"$work/installed"
apt_in_tree purge -y "$package_name" || fail "apt-get purge"
snapshot >"$work/purged"
LC_ALL=C sort -u "$work/files" >"$work/own"
# Indexes that other packages' triggers rebuild (or drop) as packages come and go.
rebuilt='^/usr/share/icons/[^/]+/icon-theme\.cache$|^/usr/share/applications/mimeinfo\.cache$'
added=$(LC_ALL=C comm -13 "$work/installed" "$work/purged" | grep -Ev "$rebuilt" || true)
[ -z "$added" ] || fail "the purge added files:"$'\n'"$added"
LC_ALL=C comm -23 "$work/installed" "$work/purged" | { grep -Ev "$rebuilt" || true; } >"$work/gone"
while read -r path; do
  grep -qxF "$path" "$work/own" || fail "the purge took away $path, which is not the package's"
done <"$work/gone"
while read -r path; do
  [ "$path" != /. ] && { [ -e "$root$path" ] || [ -L "$root$path" ]; } || continue
  if [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_tree dpkg-query -S "$path" >/dev/null 2>&1; then
    continue # a folder that other packages own too
  fi
  fail "$path is left after the purge"
done <"$work/own"
# Using the programs wrote below /root, /tmp and /var/cache (man's formatted
# pages), which no package owns; nothing else may carry the name.
left=$(find "$root" -xdev \( -path "$root/root" -o -path "$root/tmp" -o -path "$root/var/cache" \) \
  -prune -o -iname '*varnelo*' -print)
[ -z "$left" ] || fail "left behind: $left"

# The dependencies go too. What their own maintainer scripts leave (systemd's
# machine id, the backups of the user database) is listed, not judged.
step "apt-get autoremove --purge"
apt_in_tree autoremove --purge -y || fail "apt-get autoremove"
snapshot >"$work/after"
LC_ALL=C comm -13 "$work/before" "$work/after" | sed 's/^/check-deb:   left by the dependencies: /' >&2
LC_ALL=C comm -23 "$work/before" "$work/after" | sed 's/^/check-deb:   gone since before: /' >&2

# What apt downloaded in the tree stays in apt's cache for the next run.
find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -links 1 \
  -exec cp -n -t "$host_cache" {} + 2>/dev/null || true
step "passed"
