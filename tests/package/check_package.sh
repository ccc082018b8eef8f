#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root, converts one
# example with the program installed there, and checks the package's name
# and version, where the program, the manual, the documentation with the
# pictures it shows, the examples and the font landed, and what lintian says
# of the package.
# Usage: check_package.sh BUILD_FOLDER VERSION [--with-font]
set -euo pipefail

build=$1
version=$2
font=${3:+usr/share/fonts/truetype/morsenotes/noty.ttf}
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
package=$work/out/morsenotes_${version}_amd64.deb
[[ -f "$package" ]] || { echo "no morsenotes_${version}_amd64.deb was made"; exit 1; }
[[ "$(dpkg-deb --field "$package" Version)" == "$version" ]] ||
  { echo "the package's version is not $version"; exit 1; }

dpkg-deb --field "$package" Depends | grep -q 'libc6' ||
  { echo "Depends does not name the C library"; exit 1; }

root=$work/root
doc=usr/share/doc/morsenotes
dpkg -x "$package" "$root"
for path in usr/bin/morsenotes usr/share/man/man1/morsenotes.1.gz $font \
            $doc/copyright $doc/changelog.gz $doc/README.md.gz; do
  [[ -f "$root/$path" ]] || { echo "missing in the package: /$path"; exit 1; }
done

# The documents are the project's own, byte for byte once uncompressed.
same_as_source() {
  local installed=$1 original=$2
  cmp -s "$installed" "$source/$original" ||
    { echo "/${installed#"$root/"} is not the project's $original"; exit 1; }
}
# The README is the project's, made to speak of the installed program.
cmake -DINPUT="$source/README.md" -DOUTPUT="$work/README.md" \
  -P "$source/packaging/installed_readme.cmake"
cmp -s <(gzip -dc "$root/$doc/README.md.gz") "$work/README.md" ||
  { echo "/$doc/README.md.gz is not the project's README made for the package"; exit 1; }
if zgrep -n -e '/path/to/' -e 'build/morsenotes ' "$root/$doc/README.md.gz"; then
  echo "the installed README still runs the program from a copy of the project"
  exit 1
fi
same_as_source <(gzip -dc "$root/$doc/changelog.gz") packaging/changelog
same_as_source "$root/$doc/copyright" packaging/copyright
examples=$(find "$root/$doc/examples" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
[[ "$examples" == "sos.png sos.svg vstup-morse.txt vstup.txt " ]] ||
  { echo "/$doc/examples holds: $examples"; exit 1; }
for example in vstup.txt vstup-morse.txt; do
  same_as_source "$root/$doc/examples/$example" "examples/$example"
done
same_as_source "$root/$doc/examples/sos.svg" docs/sos-notes.svg
same_as_source "$root/$doc/examples/sos.png" docs/sos-notes-svg.png
for picture in sos-notes.png sos-notes.svg sos-notes-svg.png; do
  same_as_source "$root/$doc/docs/$picture" "docs/$picture"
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
