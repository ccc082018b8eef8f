#!/usr/bin/env bash
# Makes the Windows zip of a cross build and checks that it holds what a user
# needs beside nothing else: the program, the font, the README for Windows
# and the licence as text with CR LF line ends, and the examples (the texts
# and the pictures of the SOS example) as the project has them.
# Usage: check_zip.sh BUILD_FOLDER VERSION
set -euo pipefail

build=$1
version=$2
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G ZIP -B "$work" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
zip=$work/morsenotes-${version}-windows-x86_64.zip
[[ -f "$zip" ]] || { echo "no morsenotes-${version}-windows-x86_64.zip was made"; exit 1; }

listed=$(cd "$work" && cmake -E tar tf "$zip" | grep -v '/$' | sort | tr '\n' ' ')
expected='LICENSE.txt README.txt examples/sos.png examples/sos.svg '
expected+='examples/vstup-morse.txt examples/vstup.txt '
expected+='morsenotes.exe noty.ttf '
[[ "$listed" == "$expected" ]] || { echo "the zip holds: $listed; expected: $expected"; exit 1; }

unpacked=$work/unpacked
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")

# A text with CR LF line ends is itself once its CRs are dropped and each line
# is given one back; a bare LF, a lone CR or a last line without its end
# would differ.
has_windows_line_ends() {
  [[ -s "$1" ]] && cmp -s "$1" <(tr -d '\r' <"$1" | sed 's/$/\r/')
}
for text in README.txt LICENSE.txt; do
  has_windows_line_ends "$unpacked/$text" ||
    { echo "$text has other line ends than CR LF"; exit 1; }
done

cmp -s <(tr -d '\r' <"$unpacked/LICENSE.txt") "$source/LICENSE" ||
  { echo "LICENSE.txt is not the project's LICENSE"; exit 1; }
[[ "$(head -n 1 "$unpacked/README.txt")" == $'morsenotes '"$version"$' for Windows\r' ]] ||
  { echo "README.txt does not start with the name and version $version"; exit 1; }
if grep -n -e '@[A-Za-z_]*@' -e '>>>' "$unpacked/README.txt"; then
  echo "README.txt keeps a placeholder"
  exit 1
fi
same_as_source() {
  cmp -s "$unpacked/$1" "$source/$2" || { echo "$1 is not the project's $2"; exit 1; }
}
for example in vstup.txt vstup-morse.txt; do
  same_as_source "examples/$example" "examples/$example"
done
same_as_source examples/sos.svg docs/sos-notes.svg
same_as_source examples/sos.png docs/sos-notes-svg.png
echo "zip checks passed"
