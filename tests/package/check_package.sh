#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root, converts one
# example with the program installed there, and checks where the manual
# and the font landed and what lintian says of the package.
# Usage: check_package.sh BUILD_FOLDER [--with-font]
set -euo pipefail

build=$1
font=${2:+usr/share/fonts/truetype/morsenotes/noty.ttf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
package=$(find "$work/out" -maxdepth 1 -name 'morsenotes_*_amd64.deb')
[[ -n "$package" ]] || { echo "no morsenotes_<version>_amd64.deb was made"; exit 1; }

dpkg-deb --field "$package" Depends | grep -q 'libc6' ||
  { echo "Depends does not name the C library"; exit 1; }

root=$work/root
dpkg -x "$package" "$root"
for path in usr/bin/morsenotes usr/share/man/man1/morsenotes.1.gz $font; do
  [[ -f "$root/$path" ]] || { echo "missing in the package: /$path"; exit 1; }
done
man -l "$root/usr/share/man/man1/morsenotes.1.gz" 2>&1 >/dev/null | grep . &&
  { echo "the manual does not render cleanly"; exit 1; }

mkdir "$work/run"
printf 'SOS 1' >"$work/run/vstup.txt"
(cd "$work/run" && printf 'DO M\n' | "$root/usr/bin/morsenotes" >/dev/null)
expected='{\rtf1\ansi{\fonttbl\f0\fmodern noty;}\f0\fs96+ddm/FFK/geg//aDADM//*}'
[[ "$(cat "$work/run/vystup.rtf")" == "$expected" ]] ||
  { echo "the installed program wrote: $(cat "$work/run/vystup.rtf")"; exit 1; }

if command -v lintian >/dev/null; then
  report=$(lintian --no-tag-display-limit "$package" 2>/dev/null || true)
  if grep -q '^E:' <<<"$report"; then
    echo "lintian reports errors:"
    echo "$report"
    exit 1
  fi
  [[ -z "$report" ]] || echo "$report"
fi
echo "package checks passed"
