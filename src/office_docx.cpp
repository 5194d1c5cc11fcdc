// The word-processing reader: paragraphs, headings and tables of "word/document.xml", read as a
// stream of elements.
#include <algorithm>

#include "office_intern.h"
#include "platforma/text.h"

namespace {

// Bounds that keep a forged table from filling memory without changing what survives the cut:
// every table row written takes at least 5 bytes, so rows past the 8001st lie beyond 40000 bytes
// and matter only through their width; a row holds at most 16384 cells.
constexpr std::size_t maxRanduriTabel = limitaTextOffice / 5 + 1;
constexpr std::size_t maxCeluleRand = 16384;

bool randGol(const std::vector<std::string>& rand) {
  for (const auto& celula : rand) {
    if (!doarSpatii(celula)) return false;
  }
  return true;
}

// The heading mark for a paragraph style, or empty for body text.
std::string marcajTitlu(const std::string& stil) {
  if (stil.starts_with("Heading") || stil.starts_with("Titlu")) {
    const auto rest = stil.find_first_not_of("HeadingTtlu ");
    const int64_t numar =
        rest == std::string::npos ? 0 : intreg(std::string_view(stil).substr(rest)).value_or(0);
    const int64_t nivel = std::max<int64_t>(numar, 1);
    return std::string(static_cast<std::size_t>(std::min<int64_t>(nivel + 1, 6)), '#') + " ";
  }
  if (stil == "Title") return "# ";
  return "";
}

class CititorDocument : public CititorXml {
 public:
  std::string iesire;

 protected:
  void inceput(std::string_view nume, const std::vector<AtributXml>& atribute) override {
    ++adancime;
    if (adancimeT > 0) return;  // inside a t element, consumed whole
    if (nume == "t") {
      adancimeT = adancime;
      textT.clear();
    } else if (nume == "br") {
      paragraf += ' ';
    } else if (nume == "tab") {
      paragraf += '\t';
    } else if (nume == "tbl") {
      ++adancimeTabel;
      randuri.clear();
      latimeDincolo = 0;
    } else if (nume == "tr") {
      rand.clear();
    } else if (nume == "tc") {
      if (rand.size() < maxCeluleRand) rand.emplace_back();
      inCelula = true;
    } else if (nume == "pStyle") {
      stil = atribut(atribute, "val");
    }
  }

  void sfarsit(std::string_view nume) override {
    const int nivel = adancime--;
    if (adancimeT > 0) {
      if (nivel == adancimeT) {
        paragraf += textT;
        adancimeT = 0;
      }
      return;
    }
    if (nume == "p") {
      sfarsitParagraf();
    } else if (nume == "tc") {
      inCelula = false;
    } else if (nume == "tr") {
      // Blank rows are never written, so they need not be kept.
      if (!rand.empty() && !randGol(rand)) {
        if (randuri.size() < maxRanduriTabel) {
          randuri.push_back(rand);
        } else {
          latimeDincolo = std::max(latimeDincolo, rand.size());
        }
      }
    } else if (nume == "tbl") {
      // Only the outermost table writes; a nested one has already emptied the rows it found.
      if (adancimeTabel == 1) {
        // A wider row past the kept ones still widens the whole table.
        std::size_t latime = 0;
        for (const auto& r : randuri) latime = std::max(latime, r.size());
        if (latimeDincolo > latime) randuri.emplace_back(latimeDincolo, "x");
        iesire += tabelMD(randuri);
        iesire += "\n\n";
      }
      if (adancimeTabel > 0) --adancimeTabel;
    }
    // Nothing later can change the first 40000 bytes of the output.
    if (iesire.size() > limitaTextOffice) opreste();
  }

  void text(std::string_view bucata) override {
    if (adancimeT > 0) textT.append(bucata);
  }

 private:
  void sfarsitParagraf() {
    const std::string text(taieSpatii(paragraf));
    paragraf.clear();
    if (!text.empty()) {
      if (adancimeTabel == 0) {
        iesire += marcajTitlu(stil);
        iesire += text;
        iesire += "\n\n";
      } else if (inCelula && !rand.empty()) {
        rand.back() += text;
      }
    }
    stil.clear();
  }

  std::string paragraf, stil, textT;
  int adancime = 0, adancimeT = 0, adancimeTabel = 0;
  std::vector<std::vector<std::string>> randuri;
  std::vector<std::string> rand;
  std::size_t latimeDincolo = 0;
  bool inCelula = false;
};

}  // namespace

std::string citesteDocx(const std::string& cale) {
  std::string continut;
  {
    auto arhiva = deschideZip(cale);
    if (!arhiva.ok()) return "nu pot deschide fișierul: " + arhiva.eroare();
    auto membru = continutZip(arhiva->get(), "word/document.xml");
    if (!membru.ok()) return "nu găsesc conținutul documentului: " + membru.eroare();
    continut = std::move(*membru);
  }  // the archive is closed before the document is parsed

  CititorDocument cititor;
  cititor.citeste(continut);  // a malformed part keeps what was written before the fault
  if (cititor.iesire.empty()) return "(document gol)";
  return limiteaza((cititor.iesire));
}
