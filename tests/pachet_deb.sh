#!/usr/bin/env bash
# The Debian package: built by the `deb` target, it holds exactly the installed files under /usr
# (plus the copyright and changelog every package carries), depends on the libraries its
# programs link, unpacks into a temporary folder whose velkora-web answers --version, and
# lintian finds no errors in it. Skips (77) only when dpkg-deb or cpack cannot run here.
#   tests/pachet_deb.sh <build folder>
set -uo pipefail
BUILD=$(cd "$1" && pwd)
for p in dpkg-deb dpkg-shlibdeps cpack; do
  command -v "$p" >/dev/null || { echo "lipsește $p: sar peste testul pachetului"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
esec=0
gresit() { echo "EȘEC: $*"; esec=1; }

id=$(sed -n 's/^#define VELKORA_ID "\(.*\)"$/\1/p' "$BUILD/generat/versiune.h")
versiune=$(sed -n 's/^#define VELKORA_VERSIUNE "\(.*\)"$/\1/p' "$BUILD/generat/versiune.h")
arh=$(dpkg --print-architecture)
pachet="$BUILD/deb/velkora_${versiune}_${arh}.deb"
rm -f "$pachet"
cmake --build "$BUILD" --target deb >"$tmp/deb.log" 2>&1 || { cat "$tmp/deb.log"; exit 1; }
[[ -f $pachet ]] || { echo "lipsește $pachet"; ls "$BUILD/deb"; exit 1; }

asteptat=(
  ./usr/bin/velkora
  ./usr/bin/velkora-web
  "./usr/share/applications/$id.desktop"
  "./usr/share/doc/velkora/changelog.gz"
  "./usr/share/doc/velkora/copyright"
  "./usr/share/icons/hicolor/128x128/apps/$id.png"
  "./usr/share/icons/hicolor/256x256/apps/$id.png"
  "./usr/share/icons/hicolor/48x48/apps/$id.png"
  "./usr/share/icons/hicolor/scalable/apps/$id.svg"
  ./usr/share/man/man1/velkora-web.1.gz
  ./usr/share/man/man1/velkora.1.gz
  "./usr/share/metainfo/$id.metainfo.xml"
)
dpkg-deb --contents "$pachet" >"$tmp/continut" || gresit "dpkg-deb --contents"
diff <(printf '%s\n' "${asteptat[@]}" | sort) <(grep -v '/$' "$tmp/continut" | awk '{print $6}' | sort) ||
  gresit "conținutul pachetului"
awk '$2 != "root/root" {print}' "$tmp/continut" | grep . && gresit "fișiere fără proprietar root"

# Dependencies come from the binaries: at least the window toolkit and the web engine.
depinde=$(dpkg-deb --field "$pachet" Depends)
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libzip4 libcurl4; do
  grep -q "$lib" <<<"$depinde" || gresit "Depends fără $lib: $depinde"
done

dpkg -x "$pachet" "$tmp/x" || gresit "dpkg -x"
iesire=$("$tmp/x/usr/bin/velkora-web" --version 2>&1)
[[ $iesire == "velkora-web $versiune" ]] || gresit "velkora-web --version din pachet: $iesire"
iesire=$("$tmp/x/usr/bin/velkora" --version 2>&1)
[[ $iesire == "velkora $versiune" ]] || gresit "velkora --version din pachet: $iesire"

if command -v lintian >/dev/null; then
  lintian --fail-on error --suppress-tags-from-file /dev/null "$pachet" || gresit "lintian"
else
  echo "lipsește lintian: verificarea lui sare"
fi
exit $esec
