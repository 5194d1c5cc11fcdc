#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark programs built from bench/*.cpp, then the scripts
# bench/*.sh and bench/*.mjs that compare whole programs. Each prints its own ratios.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
stare=0
for prog in "$BUILD"/bench_*; do
  [[ -x $prog && -f $prog ]] || continue
  echo "== $(basename "$prog")"
  "$prog" || stare=1
done
for script in bench/*.sh; do
  [[ -f $script ]] || continue
  echo "== $script"
  bash "$script" "$BUILD" || stare=1
done
for script in bench/*.mjs; do
  [[ -f $script ]] || continue
  echo "== $script"
  node "$script" "$BUILD" || stare=1
done
exit $stare
