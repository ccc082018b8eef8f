#!/usr/bin/env bash
# Checks the C++ sources as they stand in the project: `format`, every file
# as the committed .clang-format writes it; `tidy`, the program's own code
# clean of the bug-prone and performance checks of the committed
# .clang-tidy, compiled as BUILD_FOLDER compiles it. The Windows source is
# left to the cross build, whose headers clang-tidy does not have here.
# Usage: check_sources.sh format|tidy SOURCE_FOLDER [BUILD_FOLDER]
set -euo pipefail

check=$1
source=$2
cd "$source"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' |
    while read -r file; do [[ -f $file ]] && echo "$file"; done)
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) \
    -print)
fi

case $check in
format)
  clang-format --dry-run -Werror "${files[@]}"
  echo "${#files[@]} files as .clang-format writes them"
  ;;
tidy)
  build=$3
  program=()
  for file in "${files[@]}"; do
    case $file in
    channels/*.cpp | conversion/*.cpp | melody/*.cpp | program/*.cpp | platform/*_linux.cpp)
      program+=("$file")
      ;;
    esac
  done
  # clang-tidy counts the warnings of the headers it leaves out on standard
  # error; only a failure shows what it said.
  if ! said=$(printf '%s\n' "${program[@]}" |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1); then
    grep -v -e '^[0-9]* warnings\? generated\.$' -e '^Suppressed ' <<<"$said"
    exit 1
  fi
  echo "${#program[@]} files clean of the checks of .clang-tidy"
  ;;
*)
  echo "usage: check_sources.sh format|tidy SOURCE_FOLDER [BUILD_FOLDER]" >&2
  exit 2
  ;;
esac
