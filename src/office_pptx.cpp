// The presentation reader: the text runs of each slide's shapes, slide by slide, with the
// speaker notes.
#include <zip.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "office_intern.h"
#include "platforma/text.h"

namespace {

// The text runs of the shapes placed directly on a slide or notes page:
// root > cSld > spTree > sp > txBody > p > r > t.
class CititorDiapozitiv : public CititorXml {
 public:
  std::vector<std::string> texte;

 protected:
  void inceput(std::string_view nume, const std::vector<AtributXml>&) override {
    ++adancime;
    // Elements below the root are matched level by level; `potrivite` counts how many levels of
    // the path the current element chain follows.
    if (adancime >= 2 && potrivite == adancime - 2 && adancime - 2 < 7 &&
        nume == drum[static_cast<std::size_t>(adancime - 2)]) {
      ++potrivite;
      if (potrivite == 7) textT.clear();
    }
  }
  void sfarsit(std::string_view) override {
    if (adancime >= 2 && potrivite == adancime - 1) {
      if (potrivite == 7) texte.push_back(textT);
      --potrivite;
    }
    --adancime;
  }
  void text(std::string_view bucata) override {
    if (potrivite == 7 && adancime == 8) textT.append(bucata);
  }

 private:
  static constexpr std::array<std::string_view, 7> drum = {"cSld", "spTree", "sp", "txBody",
                                                           "p",    "r",      "t"};
  int adancime = 0, potrivite = 0;
  std::string textT;
};

std::vector<std::string> texte(zip* arhiva, int64_t index, const std::string& nume, bool& citit) {
  auto continut = continutMembru(arhiva, index, nume);
  citit = continut.ok();
  if (!citit) return {};
  CititorDiapozitiv cititor;
  cititor.citeste(*continut);  // the texts read before a fault are used
  return std::move(cititor.texte);
}

// The number formed by every decimal digit of the name, left to right; saturates instead of
// overflowing on absurd names.
unsigned long long numarDinNume(const std::string& nume) {
  unsigned long long numar = 0;
  for (const char c : nume) {
    if (c < '0' || c > '9') continue;
    const unsigned cifra = static_cast<unsigned>(c - '0');
    if (numar > (~0ull - cifra) / 10) return ~0ull;
    numar = numar * 10 + cifra;
  }
  return numar;
}

}  // namespace

std::string citestePptx(const std::string& cale) {
  auto arhiva = deschideZip(cale);
  if (!arhiva.ok()) return "nu pot deschide fișierul: " + arhiva.eroare();
  zip* z = arhiva->get();

  // One pass over the members: the slides, and the first index of every notes part, so that a
  // package with very many members is not searched once per slide.
  struct Diapozitiv {
    unsigned long long numar;
    std::string nume;
    int64_t index;
  };
  std::vector<Diapozitiv> diapozitive;
  std::unordered_map<std::string, int64_t> note;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* nume = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!nume) continue;
    std::string s(nume);
    if (s.starts_with("ppt/slides/slide") && s.ends_with(".xml")) {
      diapozitive.push_back({numarDinNume(s), std::move(s), i});
    } else if (s.starts_with("ppt/notesSlides/notesSlide")) {
      note.emplace(std::move(s), i);
    }
  }
  std::stable_sort(diapozitive.begin(), diapozitive.end(),
                   [](const auto& a, const auto& b) { return a.numar < b.numar; });

  const std::string prefix = "ppt/slides/slide";
  std::string iesire;
  int contor = 0;
  for (const auto& d : diapozitive) {
    ++contor;
    // Nothing later can change the first 40000 bytes of the output.
    if (iesire.size() > limitaTextOffice) break;
    bool citit = false;
    const auto runde = texte(z, d.index, d.nume, citit);
    if (!citit) continue;
    iesire += "## Slide " + std::to_string(contor) + "\n";
    for (const auto& t : runde) {
      if (doarSpatii(t)) continue;
      iesire += t;
      iesire += '\n';
    }
    const std::string numeNote = "ppt/notesSlides/notesSlide" + d.nume.substr(prefix.size());
    const auto gasit = note.find(numeNote);
    bool notaCitita = false;
    const auto rundeNote = gasit == note.end() ? std::vector<std::string>{}
                                               : texte(z, gasit->second, numeNote, notaCitita);
    if (notaCitita) {
      std::string toate;
      for (std::size_t i = 0; i < rundeNote.size(); ++i) {
        if (i > 0) toate += ' ';
        toate += rundeNote[i];
      }
      const std::string_view curat = taieSpatii(toate);
      if (!curat.empty()) {
        iesire += "_Note vorbitor:_ ";
        iesire += curat;
        iesire += '\n';
      }
    }
    iesire += '\n';
  }
  if (iesire.empty()) return "(prezentare goală)";
  return limiteaza((iesire));
}
