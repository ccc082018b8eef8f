#!/usr/bin/env bash
# The one command that a README reader runs for the font, tools/build-font,
# builds in a folder of its own the same font as the build under test.
# Usage: check_build_command.sh FONT
set -euo pipefail

font=$1
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

said=$("$source/tools/build-font" "$work/build")
[[ "$said" == "The font is $work/build/font/noty.ttf" ]] || { echo "it said: $said"; exit 1; }
cmp "$work/build/font/noty.ttf" "$font" || { echo "it built another font than $font"; exit 1; }
echo "font command checks passed"
