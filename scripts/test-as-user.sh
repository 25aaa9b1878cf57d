#!/usr/bin/env bash
# Runs a build's tests once more as an ordinary user without a login session,
# as a newcomer without root runs them (no /run/user/<uid>, a home of its own).
# As root only: makes a throwaway account, gives it a copy of the build, which
# is seen at the build's own path in a mount namespace of this run alone (the
# tests name their programs by absolute path), runs CTest as that user, then
# removes the account, its home and the copy. What the tests left in the
# account's home is listed.
# Usage (as root): scripts/test-as-user.sh [preset]   (release by default,
# after scripts/test.sh has built it)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
source=$PWD
build=$source/build/$preset
fail() {
  echo "test-as-user: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root to add an account; as $(id -un), scripts/test.sh is this run"
[ -f "$build/CTestTestfile.cmake" ] || fail "no build in $build: run scripts/test.sh $preset first"
# A private mount namespace needs / to be a mount point, which in a chroot it
# is not.
mountpoint -q / || fail "/ is no mount point (a chroot?): the copy of the build cannot be laid over it"

user=varnelo-test-$$
work=$(mktemp -d /var/tmp/varnelo-as-user.XXXXXX)
chmod 755 "$work"
cleanup() {
  userdel --remove --force "$user" >/dev/null 2>&1 || true
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
useradd --home-dir "$work/home" --create-home --user-group --shell /bin/bash "$user"

# The first folder on the way to the sources that other users cannot pass
# (a clone in /root, say): the copy then holds the sources too, and is seen
# through a private file system laid over that folder.
blocked=
path=
for part in $(tr / ' ' <<<"${source#/}"); do
  path=$path/$part
  if ! setpriv --reuid="$user" --regid="$user" --init-groups test -x "$path" -a -r "$path"; then
    blocked=$path
    break
  fi
done

echo "test-as-user: copying $build for $user${blocked:+, with the sources ($blocked is closed to others)}" >&2
if [ -n "$blocked" ]; then
  mkdir "$work/tree"
  tar -C "$source" --exclude=./build -cf - . | tar -C "$work/tree" -xf -
  mkdir -p "$work/tree/build"
  cp -a "$build" "$work/tree/build/"
  chown -R "$user:$user" "$work/tree"
  chmod 755 "$work/tree"
else
  cp -a "$build" "$work/build"
  chown -R "$user:$user" "$work/build"
fi

status=0
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private bash -euc '
  source=$1 build=$2 work=$3 blocked=$4 user=$5 preset=$6
  if [ -n "$blocked" ]; then
    mount -t tmpfs -o mode=755 varnelo-tests "$blocked"
    mkdir -p "$source"
    mount --bind "$work/tree" "$source"
  else
    mount --bind "$work/build" "$build"
  fi
  cd "$source"
  exec setpriv --reuid="$user" --regid="$user" --init-groups \
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" USER="$user" LOGNAME="$user" \
    LANG=C.UTF-8 ctest --preset "$preset" -j 2
' test-as-user "$source" "$build" "$work" "$blocked" "$user" "$preset" || status=$?

left=$(cd "$work/home" && find . -mindepth 1 ! -name '.bash*' ! -name .profile)
[ -z "$left" ] || echo "test-as-user: left in $user's home:" "${left//$'\n'/ }" >&2
[ $status -eq 0 ] || fail "the tests failed as $user"
echo "test-as-user: passed as $user" >&2
