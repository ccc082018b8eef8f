#!/usr/bin/env bash
# Builds the program as users and distributions do, each in a new folder:
# every CMake build type natively and with MinGW-w64 (where it is there),
# with warnings as errors; and a bare configure and build on a machine
# taken to lack FontForge, which must build the program, skip the font with
# one line naming the package, and set up no tests. A font asked for there
# must stop the configure, naming the package. A machine taken to lack DejaVu
# Sans likewise skips the font in one line, or stops when it is asked for,
# naming fonts-dejavu-core.
# Usage: check_builds.sh SOURCE_FOLDER
set -euo pipefail

source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)
failed=0

fail() {
  echo "$*"
  failed=1
}

build() {
  local folder=$1
  shift
  if ! { cmake -S "$source" -B "$folder" "$@" && cmake --build "$folder" -j "$jobs"; } \
      >"$folder.log" 2>&1; then
    cat "$folder.log"
    return 1
  fi
}

toolchains=(native)
command -v x86_64-w64-mingw32-g++ >/dev/null && toolchains+=(mingw)
for toolchain in "${toolchains[@]}"; do
  options=()
  [[ $toolchain == mingw ]] &&
    options=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake")
  for type in Debug Release RelWithDebInfo MinSizeRel; do
    build "$work/$toolchain-$type" "${options[@]}" -DCMAKE_BUILD_TYPE=$type \
      -DMORSENOTES_WERROR=ON -DMORSENOTES_FONT=OFF ||
      fail "the $type build ($toolchain) failed"
  done
done

no_fontforge=-DMORSENOTES_FONT_PYTHON=/nonexistent/python3
bare=$work/bare
if build "$bare" "$no_fontforge"; then
  [[ -x $bare/morsenotes ]] || fail "the bare build made no program"
  [[ -e $bare/font/noty.ttf ]] && fail "the bare build made a font without FontForge"
  skipped=$(grep -c 'font noty is not built.*python3-fontforge.*tools/build-font' "$bare.log" ||
    true)
  [[ $skipped == 1 ]] || fail "the bare configure does not say once that the font is skipped"
  tests=$(cd "$bare" && ctest -N | sed -n 's/^Total Tests: //p')
  [[ ${tests:-0} == 0 ]] || fail "the bare build sets up $tests tests"
else
  fail "the bare build failed"
fi

if cmake -S "$source" -B "$work/font-asked" "$no_fontforge" -DMORSENOTES_FONT=ON \
    >"$work/font-asked.log" 2>&1; then
  fail "a font asked for without FontForge did not stop the configure"
elif ! grep -q 'python3-fontforge' "$work/font-asked.log"; then
  fail "the configure that stops for the font does not name python3-fontforge"
fi

no_dejavu=-DMORSENOTES_WORDS_FONT=/nonexistent/DejaVuSans.ttf
if cmake -S "$source" -B "$work/no-dejavu" "$no_dejavu" >"$work/no-dejavu.log" 2>&1; then
  skipped=$(grep -c 'font noty is not built.*fonts-dejavu-core.*tools/build-font' \
    "$work/no-dejavu.log" || true)
  [[ $skipped == 1 ]] ||
    fail "the configure without DejaVu Sans does not say once that the font is skipped"
else
  cat "$work/no-dejavu.log"
  fail "the configure without DejaVu Sans failed"
fi
if cmake -S "$source" -B "$work/dejavu-asked" "$no_dejavu" -DMORSENOTES_FONT=ON \
    >"$work/dejavu-asked.log" 2>&1; then
  fail "a font asked for without DejaVu Sans did not stop the configure"
elif ! grep -q 'fonts-dejavu-core' "$work/dejavu-asked.log"; then
  fail "the configure that stops for the font does not name fonts-dejavu-core"
fi

[[ $failed == 0 ]] && echo "build checks passed"
exit $failed
