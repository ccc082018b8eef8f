#!/usr/bin/env bash
# Makes the Windows zip of a cross build and checks that it holds what a user
# needs beside nothing else: the program, the font, the README as text and
# the licence.
# Usage: check_zip.sh BUILD_FOLDER
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G ZIP -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
zip=$(find "$work" -maxdepth 1 -name 'morsenotes-*-windows-x86_64.zip')
[[ -n "$zip" ]] || { echo "no morsenotes-<version>-windows-x86_64.zip was made"; exit 1; }

listed=$(cd "$work" && cmake -E tar tf "$zip" | sort | tr '\n' ' ')
expected='LICENSE README.txt morsenotes.exe noty.ttf '
[[ "$listed" == "$expected" ]] || { echo "the zip holds: $listed; expected: $expected"; exit 1; }
echo "zip checks passed"
