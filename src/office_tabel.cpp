// Rows of cells as a Markdown pipe table.
#include "office.h"
#include "platforma/text.h"

namespace {

// True also for a row with no cells, so empty rows are skipped and never set the width.
bool randGol(const std::vector<std::string>& rand) {
  for (const auto& celula : rand) {
    if (!doarSpatii(celula)) return false;
  }
  return true;
}

// A bar would end the cell and a line break the row: escape the one, flatten the other.
void scrieCelula(std::string& iesire, const std::string& celula) {
  std::size_t inceput = 0;
  for (std::size_t i = 0; i < celula.size(); ++i) {
    const char c = celula[i];
    if (c != '|' && c != '\n') continue;
    iesire.append(celula, inceput, i - inceput);
    // Copies the run before each bar or newline, then its replacement: "a|b\nc" becomes "a\|b c".
    iesire += c == '|' ? "\\|" : " ";
    inceput = i + 1;
  }
  iesire.append(celula, inceput, celula.size() - inceput);
}

}  // namespace

std::string tabelMD(const std::vector<std::vector<std::string>>& randuri, std::size_t pana) {
  // The width is that of the widest non-blank row; shorter rows are padded. For rows {"a","b"} and
  // {"c"}, the second is written "| c |  |".
  std::size_t latime = 0;
  bool ceva = false;
  for (const auto& rand : randuri) {
    if (randGol(rand)) continue;
    ceva = true;
    latime = std::max(latime, rand.size());
  }
  if (!ceva) return "(gol)";

  std::string iesire;
  bool primul = true;
  for (const auto& rand : randuri) {
    // Checked before each row, so the text may pass `pana` by one whole row.
    if (iesire.size() > pana) break;
    if (randGol(rand)) continue;
    iesire += '|';
    for (std::size_t col = 0; col < latime; ++col) {
      iesire += ' ';
      if (col < rand.size()) scrieCelula(iesire, rand[col]);
      iesire += " |";
    }
    iesire += '\n';
    // The separator follows the first non-blank row, making it the header.
    if (primul) {
      iesire += '|';
      for (std::size_t col = 0; col < latime; ++col) iesire += "---|";
      iesire += '\n';
      primul = false;
    }
  }
  return iesire;
}
