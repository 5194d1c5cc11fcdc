#!/usr/bin/env bash
# The page fetch's text extraction on a 4 MiB HTML page beside Debian's html2text on the same
# file, in the same run: each program is started as a whole process, the two in turn (A B A B ...)
# after a warm-up, and the script prints the median wall time and peak memory of each and the
# median of the pair-by-pair ratios. The page fetch keeps only the first 40000 bytes of text;
# html2text writes the whole text (both outputs go to /dev/null).
#   bench/bench_retea.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RULARI=${2:-7}
DRIVER="$BUILD/bench_retea"
if [[ ! -x $DRIVER ]]; then
  echo "bench_retea: lipsește $DRIVER (cmake --build $BUILD --target bench_retea)" >&2
  exit 1
fi
if ! command -v html2text >/dev/null; then
  echo "bench_retea: lipsește html2text (apt-get install html2text)" >&2
  exit 1
fi
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
PAGINA="$DIR/pagina.html"
"$DRIVER" --genereaza "$PAGINA"

/usr/bin/python3 - "$RULARI" "$PAGINA" "$DRIVER" <<'EOF'
import os, statistics, subprocess, sys, time

rulari, pagina, driver = int(sys.argv[1]), sys.argv[2], sys.argv[3]
comenzi = {
    "textPagina (velkora)": [driver, "--extrage", pagina],
    "html2text (Debian)": ["html2text", "-nobs", "-utf8", pagina],
}

def ruleaza(cmd):
    inceput = time.perf_counter()
    with open(os.devnull, "wb") as nul:
        p = subprocess.Popen(cmd, stdout=nul, stderr=subprocess.DEVNULL)
        _, stare, uz = os.wait4(p.pid, 0)
    durata = time.perf_counter() - inceput
    if stare != 0:
        sys.exit(f"bench_retea: {cmd[0]} a ieșit cu starea {stare}")
    return durata, uz.ru_maxrss / 1024.0

timpi = {n: [] for n in comenzi}
memorie = {n: [] for n in comenzi}
for n, cmd in comenzi.items():
    ruleaza(cmd)  # warm-up: page cache, dynamic loader
for _ in range(rulari):
    for n, cmd in comenzi.items():
        t, m = ruleaza(cmd)
        timpi[n].append(t)
        memorie[n].append(m)

print(f"pagină HTML de {os.path.getsize(pagina) / 1048576:.1f} MiB, {rulari} rulări pe comandă, alternativ")
for n in comenzi:
    print(f"  {n:<22} timp median {statistics.median(timpi[n]) * 1000:8.1f} ms "
          f"(min {min(timpi[n]) * 1000:.1f}, max {max(timpi[n]) * 1000:.1f}), "
          f"memorie maximă mediană {statistics.median(memorie[n]):.1f} MiB")
a, b = comenzi
rapoarte = [x / y for x, y in zip(timpi[a], timpi[b])]
print(f"  raport timp {a} / {b}: median {statistics.median(rapoarte):.3f} "
      f"(min {min(rapoarte):.3f}, max {max(rapoarte):.3f})")
EOF
