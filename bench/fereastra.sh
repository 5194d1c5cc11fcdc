#!/usr/bin/env bash
# Window benchmarks under a fresh Xvfb screen: start-up time and idle memory of velkora beside a
# bare WebKitGTK window (same run), and events per second from the core to the page.
set -uo pipefail
BUILD=${1:-build}
if ! command -v xvfb-run >/dev/null; then echo "lipsește xvfb-run: sar peste"; exit 0; fi
for p in velkora velkora-bench-gol velkora-bench-pornire velkora-bench-evenimente; do
  [[ -x $BUILD/$p ]] || { echo "lipsește $BUILD/$p: sar peste"; exit 0; }
done
stare=0
xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD/velkora-bench-pornire" "$BUILD" 3 || stare=1
xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD/velkora-bench-evenimente" || stare=1
exit $stare
