#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the given files, or over
# every C++ source of the tree when none are given, against a configured
# build tree (default build/dev).
#
#   scripts/tidy.sh [--build DIR] [FILE...]
#
# clang-tidy 16 is used: it reads C++23 as c++2b. It must be told that
# libstdc++'s std::expected is usable (its header asks for a concepts level
# clang 16 implements but does not announce), and g++'s -fcoroutines is
# dropped. About 20 s a file on one core: a whole-tree run takes long, so CI
# checks formatting only and this runs before a commit on what it changes.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/dev
if [ "${1:-}" = "--build" ]; then
  build=$2
  shift 2
fi
command -v clang-tidy-16 >/dev/null || {
  echo "clang-tidy-16 is missing: apt-get install clang-tidy-16" >&2
  exit 2
}
[ -f "$build/compile_commands.json" ] || {
  echo "configure $build first (cmake --preset dev)" >&2
  exit 2
}

tidy_dir=$build/tidy
mkdir -p "$tidy_dir"
sed -e 's/-std=c++23/-std=c++2b -Wno-builtin-macro-redefined -U__cpp_concepts -D__cpp_concepts=202002L/g' \
    -e 's/ -fcoroutines//g' "$build/compile_commands.json" >"$tidy_dir/compile_commands.json"

if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.cpp' | grep -v '/fuzz/')
else
  files=("$@")
fi
exec run-clang-tidy-16 -quiet -p "$tidy_dir" -j "$(nproc)" "${files[@]}"
