#!/usr/bin/env bash
# Runs the window test inside a fresh Xvfb screen larger than the window (1920x1080).
# Skips (77) when Xvfb or the screenshot tools are missing.
set -uo pipefail
TEST=$1
for p in xvfb-run import convert xwininfo xprop; do
  command -v "$p" >/dev/null || { echo "lipsește $p: sar peste testul ferestrei"; exit 77; }
done
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$TEST" --gtest_color=no
