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
source "${BASH_SOURCE[0]%/*}/util/instalare_comun.sh" "$BUILD"
arh=$(dpkg --print-architecture)
pachet="$BUILD/deb/velkora_${versiune}_${arh}.deb"
rm -f "$pachet"
cmake --build "$BUILD" --target deb >"$tmp/deb.log" 2>&1 || { cat "$tmp/deb.log"; exit 1; }
[[ -f $pachet ]] || { echo "lipsește $pachet"; ls "$BUILD/deb"; exit 1; }

# The installed files under /usr, and the two every package carries.
asteptat=("${fisiereInstalate[@]/#/./usr/}" ./usr/share/doc/velkora/changelog.gz
  ./usr/share/doc/velkora/copyright)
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
