#!/usr/bin/env bash
# Starts Velkora from a build folder: the desktop window when a display is available, otherwise
# velkora-web, whose address (with its one-time token) is printed for the browser.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$BUILD/velkora"
fi
echo "Nu există ecran (DISPLAY/WAYLAND_DISPLAY): pornesc velkora-web."
echo "Deschide în browser adresa de mai jos (Ctrl+C oprește serverul)."
exec "$BUILD/velkora-web"
