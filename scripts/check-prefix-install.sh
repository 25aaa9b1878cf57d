#!/usr/bin/env bash
# Proves the install into a prefix and its removal: installs into a fresh
# temporary prefix with scripts/install-prefix.sh, runs the installed
# varnelo-cli and varnelo there, removes it with scripts/uninstall-prefix.sh
# and checks that nothing is left.
# Usage: scripts/check-prefix-install.sh [BUILD-FOLDER]   (build/release by
# default, as CI has built it; a missing one is configured and built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
fail() {
  echo "check-prefix-install: FAILED: $*" >&2
  exit 1
}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

scripts/install-prefix.sh "$prefix" "$build"
for file in bin/varnelo bin/varnelo-cli share/applications/io.github.varnelo.Varnelo.desktop \
  share/icons/hicolor/scalable/apps/io.github.varnelo.Varnelo.svg \
  share/locale/zh_CN/LC_MESSAGES/varnelo.mo share/bash-completion/completions/varnelo-cli \
  share/zsh/vendor-completions/_varnelo-cli share/fish/vendor_completions.d/varnelo-cli.fish; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
# The man pages come with help2man (scripts/setup.sh package); the Chinese one with the English.
if [ -f "$prefix/share/man/man1/varnelo-cli.1.gz" ]; then
  [ -f "$prefix/share/man/zh_CN/man1/varnelo-cli.1.gz" ] || fail "the Chinese man page is not installed"
fi
out=$(printf '你好' | "$prefix/bin/varnelo-cli" --seed 7) || fail "the installed varnelo-cli failed"
LC_ALL=C.UTF-8 grep -Eqx '你[0-9]好[0-9]' <<<"$out" || fail "the installed varnelo-cli gave '$out'"
# Its Chinese, from the prefix's catalogue (LANGUAGE chooses it in any locale but C).
message=$(LC_ALL=C.UTF-8 LANGUAGE=zh_CN "$prefix/bin/varnelo-cli" --bogus 2>&1) && status=0 || status=$?
[ $status -eq 2 ] && grep -q '没有此选项' <<<"$message" ||
  fail "the installed varnelo-cli in Chinese ended with $status: '$message'"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/varnelo" 2>/dev/null || status=$?
[ $status -eq 1 ] || fail "the installed varnelo without a display ended with $status, not 1"

scripts/uninstall-prefix.sh "$prefix"
left=$(cd "$prefix" && find . -mindepth 1)
[ -z "$left" ] || fail "left in the prefix: $left"
echo "check-prefix-install: passed" >&2
