#!/usr/bin/env bash
# Builds the parser's fuzz target with clang and runs it for a bounded time on
# the corpus kept beside this script. New inputs go to a scratch folder, never
# into the repository. Exits 77 (skipped) when clang is not installed.
#   run-fuzz.sh SOURCE_ROOT BUILD_DIR SECONDS
set -euo pipefail
src=$1 build=$2 seconds=$3
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; skipped"
  exit 77
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELVANO_SOURCE_DIR="$src" >/dev/null
cmake --build "$build" -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
# Texts past the limit are built by the target from a short input (see its
# header), so a small max_len keeps every run fast.
"$build/fuzz_ParsearParametros" -max_total_time="$seconds" -timeout=10 -max_len=1024 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$here/corpus"
