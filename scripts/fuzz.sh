#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, each on a fresh corpus folder under
# the build folder (seeded from fuzz/seed/<target>/ when present). Crash inputs are kept in
# <build>/fuzz-artefacte/<target>/. FUZZ_SECUNDE sets the time per target (20 s by default).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:?folosire: scripts/fuzz.sh <folder-build-fuzz>}
SECUNDE=${FUZZ_SECUNDE:-20}
stare=0
gasit=0
for prog in "$BUILD"/fuzz_*; do
  [[ -x $prog && -f $prog ]] || continue
  gasit=1
  nume=$(basename "$prog")
  corpus="$BUILD/fuzz-corpus/$nume"
  artefacte="$BUILD/fuzz-artefacte/$nume"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$artefacte"
  argumente=(-max_total_time="$SECUNDE" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$artefacte/")
  [[ -f fuzz/$nume.dict ]] && argumente+=(-dict="fuzz/$nume.dict")
  seminte=()
  [[ -d fuzz/seed/$nume ]] && seminte+=("fuzz/seed/$nume")
  echo "== $nume (${SECUNDE}s)"
  if ! "$prog" "${argumente[@]}" "$corpus" "${seminte[@]}"; then
    echo "fuzz: $nume a găsit o problemă; intrările sunt în $artefacte" >&2
    stare=1
  fi
done
if ((gasit == 0)); then
  echo "fuzz: nicio țintă fuzz_* în $BUILD" >&2
  exit 1
fi
exit $stare
