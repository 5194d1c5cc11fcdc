#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR: exactly the expected files, a desktop entry and an
# AppStream file that validate, and the installed programs answering --help, --version and a bad
# argument with the right status and text.
#   tests/instalare.sh <build folder>
set -uo pipefail
BUILD=$1
source "${BASH_SOURCE[0]%/*}/util/instalare_comun.sh" "$BUILD"

# The default prefix, with DESTDIR.
DESTDIR="$tmp/dest" cmake --install "$BUILD" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; exit 1; }
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")
diff <(printf '%s\n' "${fisiereInstalate[@]}" | sort) \
  <(cd "$tmp/dest$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  gresit "fișierele instalate sub $prefix"
[[ -z $(find "$tmp/dest" -type f -o -type l | grep -v "^$tmp/dest$prefix/") ]] ||
  gresit "fișiere în afara prefixului"

# Another prefix, given at install time, moves everything under it.
DESTDIR="$tmp/alt" cmake --install "$BUILD" --prefix /opt/velkora >/dev/null 2>&1 ||
  gresit "instalare cu --prefix"
[[ -x $tmp/alt/opt/velkora/bin/velkora && -f $tmp/alt/opt/velkora/share/metainfo/$id.metainfo.xml ]] ||
  gresit "--prefix /opt/velkora nu a fost respectat"

d="$tmp/dest$prefix"
desktop-file-validate "$d/share/applications/$id.desktop" || gresit "desktop-file-validate"
appstreamcli validate --no-net "$d/share/metainfo/$id.metainfo.xml" || gresit "appstreamcli validate"
grep -qx "StartupWMClass=$id" "$d/share/applications/$id.desktop" || gresit "StartupWMClass"
grep -qx "Icon=$id" "$d/share/applications/$id.desktop" || gresit "Icon"
grep -qx "Exec=velkora" "$d/share/applications/$id.desktop" || gresit "Exec"
for m in 48 128 256; do
  identify -format '%wx%h\n' "$d/share/icons/hicolor/${m}x${m}/apps/$id.png" | grep -qx "${m}x${m}" ||
    gresit "pictograma de $m px"
done
for p in velkora velkora-web; do
  zcat "$d/share/man/man1/$p.1.gz" | grep -q '^\.SH NUME' || gresit "pagina de manual $p"
done

# Arguments: program | arguments | expected status | stream | expected text (a grep -E pattern).
while IFS='|' read -r program argumente stare flux model; do
  [[ -z $program ]] && continue
  read -ra a <<<"$argumente"
  timeout 20 "$d/bin/$program" "${a[@]}" >"$tmp/out" 2>"$tmp/err" </dev/null
  s=$?
  [[ $s == "$stare" ]] || gresit "$program $argumente: starea $s, așteptată $stare"
  grep -qE -e "$model" "$tmp/$flux" || gresit "$program $argumente: $flux fără «$model»: $(cat "$tmp/$flux")"
  if [[ $flux == out ]]; then [[ ! -s $tmp/err ]] || gresit "$program $argumente: scrie pe stderr"; fi
  if [[ $flux == err ]]; then [[ ! -s $tmp/out ]] || gresit "$program $argumente: scrie pe stdout"; fi
done <<TABEL
velkora|--version|0|out|^velkora ${versiune//./\\.}\$
velkora-web|--version|0|out|^velkora-web ${versiune//./\\.}\$
velkora|--help|0|out|^folosire: velkora \[--help \| --version\]
velkora-web|--help|0|out|--port N
velkora-web|--port 8080 --help|0|out|^folosire: velkora-web
velkora|--help --version|0|out|^folosire: velkora
velkora|--fereastra|2|err|^velkora: argument necunoscut: --fereastra
velkora|-h|2|err|^folosire: velkora
velkora|fisier.txt|2|err|argument necunoscut: fisier.txt
velkora-web|--port abc|2|err|^velkora-web: port nevalid: abc
velkora-web|--porc 1|2|err|^folosire: velkora-web
TABEL
exit $esec
