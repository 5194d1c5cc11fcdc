#!/usr/bin/env bash
# Office readers as whole processes beside the usual tools, on inputs generated here at run time:
#   - a large .docx (a few MB of text, with tables) written by python-docx: the reader beside
#     `pandoc -t markdown`;
#   - a 500-row x 50-column .xlsx written by openpyxl: the reader beside /usr/bin/python3 with
#     openpyxl dumping the same cells.
# Prints the median wall time of each (one warm-up, then RUNS runs) and the ratios; the goals are
# at least 10x faster than pandoc and 30x faster than openpyxl. Usage: bench/bench_office.sh [build-folder] (optimised build).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${RUNS:-5}
CITITOR="$BUILD/citeste_office"
if [[ ! -x $CITITOR ]]; then
  echo "lipsește $CITITOR: cmake --build $BUILD --target citeste_office" >&2
  exit 1
fi
command -v pandoc >/dev/null || { echo "lipsește pandoc" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

/usr/bin/python3 - "$tmp" <<'PY'
import random, sys
import docx, openpyxl
tmp = sys.argv[1]
rnd = random.Random(7)
cuvinte = ("raport buget lună sumă cheltuieli venituri proiect echipă termen analiză "
           "rezultat client contract livrare calitate risc plan obiectiv măsură").split()
def fraza(n):
    return " ".join(rnd.choice(cuvinte) for _ in range(n)).capitalize() + "."

d = docx.Document()
d.add_paragraph("Raport mare", style="Title")
for sectiune in range(150):
    d.add_paragraph(f"Secțiunea {sectiune + 1}", style="Heading 1")
    for _ in range(140):
        d.add_paragraph(fraza(rnd.randint(10, 30)))
    t = d.add_table(rows=6, cols=4)
    for r, rand in enumerate(t.rows):
        for c, celula in enumerate(rand.cells):
            celula.text = f"{rnd.choice(cuvinte)} {r}.{c}"
d.save(f"{tmp}/mare.docx")

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Date"
ws.append([f"Coloana {c + 1}" for c in range(50)])
for r in range(499):
    ws.append([rnd.choice(cuvinte) if c % 3 == 0 else rnd.randint(0, 10**6) if c % 3 == 1
               else round(rnd.random() * 1000, 2) for c in range(50)])
wb.save(f"{tmp}/tabel.xlsx")
PY

cat >"$tmp/dump_openpyxl.py" <<'PY'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
out = []
for ws in wb.worksheets:
    out.append(f"## Foaia: {ws.title}")
    for row in ws.iter_rows(values_only=True):
        out.append("| " + " | ".join("" if v is None else str(v) for v in row) + " |")
sys.stdout.write("\n".join(out) + "\n")
PY

# Median wall time of a command in milliseconds (output discarded).
median_ms() {
  local timpi=() i start stop
  "$@" >/dev/null 2>&1
  for ((i = 0; i < RUNS; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    stop=$(date +%s%N)
    timpi+=($(((stop - start) / 1000)))
  done
  printf '%s\n' "${timpi[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p" |
    awk '{ printf "%.1f", $1 / 1000 }'
}

raport() {  # nume, ms_velkora, ms_referinta, numele referintei, ținta
  awk -v n="$1" -v a="$2" -v b="$3" -v r="$4" -v t="$5" 'BEGIN {
    x = b / a
    printf "%-6s velkora %8.1f ms   %-8s %8.1f ms   raport %6.1fx  (ținta >= %dx: %s)\n",
      n, a, r, b, x, t, (x >= t ? "atinsă" : "NEatinsă")
  }'
}

printf 'intrări: mare.docx %s octeți (document.xml %s octeți), tabel.xlsx %s octeți\n' \
  "$(stat -c %s "$tmp/mare.docx")" \
  "$(/usr/bin/python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).getinfo("word/document.xml").file_size)' "$tmp/mare.docx")" \
  "$(stat -c %s "$tmp/tabel.xlsx")"

# Sanity: both readers produce text from the generated files.
"$CITITOR" "$tmp/mare.docx" >"$tmp/mare.txt"
"$CITITOR" "$tmp/tabel.xlsx" >"$tmp/tabel.txt"
grep -q "^# Raport mare$" "$tmp/mare.txt" ||
  { echo "cititorul de documente nu a dat textul așteptat" >&2; exit 1; }
grep -q "^| Coloana 1 | Coloana 2 |" "$tmp/tabel.txt" ||
  { echo "cititorul de registre nu a dat textul așteptat" >&2; exit 1; }

docx_v=$(median_ms "$CITITOR" "$tmp/mare.docx")
docx_p=$(median_ms pandoc -t markdown "$tmp/mare.docx" -o "$tmp/mare.md")
xlsx_v=$(median_ms "$CITITOR" "$tmp/tabel.xlsx")
xlsx_o=$(median_ms /usr/bin/python3 "$tmp/dump_openpyxl.py" "$tmp/tabel.xlsx")

raport docx "$docx_v" "$docx_p" pandoc 10
raport xlsx "$xlsx_v" "$xlsx_o" openpyxl 30
