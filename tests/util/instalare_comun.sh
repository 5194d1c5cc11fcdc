# Sourced by the installation and package tests: a temporary folder removed at exit, failures
# gathered into the exit status, the program's id and version as the build wrote them, and the
# files an installation lays out under its prefix.
#   source tests/util/instalare_comun.sh <build folder>
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
esec=0
gresit() { echo "EȘEC: $*"; esec=1; }

id=$(sed -n 's/^#define VELKORA_ID "\(.*\)"$/\1/p' "$1/generat/versiune.h")
versiune=$(sed -n 's/^#define VELKORA_VERSIUNE "\(.*\)"$/\1/p' "$1/generat/versiune.h")
[[ -n $id && -n $versiune ]] || { echo "lipsește $1/generat/versiune.h"; exit 1; }

# Relative to the prefix.
fisiereInstalate=(
  bin/velkora
  bin/velkora-web
  "share/applications/$id.desktop"
  "share/icons/hicolor/48x48/apps/$id.png"
  "share/icons/hicolor/128x128/apps/$id.png"
  "share/icons/hicolor/256x256/apps/$id.png"
  "share/icons/hicolor/scalable/apps/$id.svg"
  "share/man/man1/velkora-web.1.gz"
  "share/man/man1/velkora.1.gz"
  "share/metainfo/$id.metainfo.xml"
)
