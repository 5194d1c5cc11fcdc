// The spreadsheet reader: every worksheet of a workbook as a heading and a pipe table.
#include <zip.h>

#include <cstring>
#include <map>

#include "office_intern.h"
#include "office_xml_scaner.h"

namespace {

// The namespace that the "r:" prefix names in a transitional workbook.
constexpr std::string_view nsRelatii =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

constexpr std::size_t maxRanduri = 500;
// Columns past XFD (16384), the last one a spreadsheet can have, are not trusted as positions:
// a forged reference such as "ZZZZZZZZ" would otherwise ask for billions of empty cells.
constexpr int64_t maxColoane = 16384;

// Copies `text` into `tinta`, reusing its storage: std::string's own assign takes a general
// and slower path, and a worksheet does this a few times per cell.
void atribuie(std::string& tinta, std::string_view text) {
  tinta.resize(text.size());
  if (!text.empty()) std::memcpy(tinta.data(), text.data(), text.size());
}

// The local names from the root down to the current element. The strings of popped levels are
// kept and reused: a large part opens and closes hundreds of thousands of elements.
class CaleXml {
 public:
  void emplace_back(std::string_view nume) {
    if (n_ < nume_.size()) {
      atribuie(nume_[n_], nume);
    } else {
      nume_.emplace_back(nume);
    }
    ++n_;
  }
  void pop_back() { --n_; }
  void clear() { n_ = 0; }
  std::size_t size() const { return n_; }
  const std::string& operator[](std::size_t i) const { return nume_[i]; }

 private:
  std::vector<std::string> nume_;
  std::size_t n_ = 0;
};

// Keeps the path of local names from the root down to the current element.
class CititorCuCale : public CititorXml {
 protected:
  CaleXml stiva;
  bool la(std::size_t adancime, std::string_view nume) const {
    return stiva.size() >= adancime && stiva[adancime - 1] == nume;
  }
};

// The shared strings, packed in one buffer: a forged part of tiny items must not cost a whole
// string object per item.
class TabelSiruri {
 public:
  void adauga(std::string_view text) {
    date_ += text;
    capete_.push_back(date_.size());
  }
  std::size_t marime() const { return capete_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t inceput = i == 0 ? 0 : capete_[i - 1];
    return std::string_view(date_).substr(inceput, capete_[i] - inceput);
  }

 private:
  std::string date_;
  std::vector<std::size_t> capete_;
};

// "xl/sharedStrings.xml": one entry per si item, aligned by position.
class CititorSiruri : public CititorCuCale {
 public:
  TabelSiruri siruri;

 protected:
  bool reseteaza() override {
    stiva.clear();
    siruri = {};
    inItem = false;
    t.clear();
    r.clear();
    colectez = nullptr;
    adancime = 0;
    return true;
  }
  void inceput(std::string_view nume, const std::vector<AtributXml>&) override {
    stiva.emplace_back(nume);
    const std::size_t d = stiva.size();
    if (d == 2 && nume == "si") {
      inItem = true;
      t.clear();
      r.clear();
    } else if (inItem && d == 3 && nume == "t") {
      t.clear();
      colectez = &t;
      adancime = d;
    } else if (inItem && d == 4 && nume == "t" && la(3, "r")) {
      r.emplace_back();
      colectez = &r.back();
      adancime = d;
    }
  }
  void sfarsit(std::string_view) override {
    const std::size_t d = stiva.size();
    if (colectez && d == adancime) colectez = nullptr;
    if (d == 2 && inItem) {
      if (!t.empty()) {
        siruri.adauga(t);
      } else {
        std::string tot;
        for (const auto& bucata : r) tot += bucata;
        siruri.adauga(tot);
      }
      inItem = false;
    }
    stiva.pop_back();
  }
  void text(std::string_view bucata) override {
    if (colectez && stiva.size() == adancime) colectez->append(bucata);
  }

 private:
  bool inItem = false;
  std::string t;
  std::vector<std::string> r;
  std::string* colectez = nullptr;
  std::size_t adancime = 0;
};

struct FoaieRegistru {
  std::string nume, id;
};

// "xl/workbook.xml": the sheet elements inside sheets, each kept once its element has ended.
class CititorRegistru : public CititorCuCale {
 public:
  std::vector<FoaieRegistru> foi;

 protected:
  void inceput(std::string_view nume, const std::vector<AtributXml>& atribute) override {
    stiva.emplace_back(nume);
    if (stiva.size() == 3 && nume == "sheet" && la(2, "sheets")) {
      curenta = {};
      curenta.nume = atribut(atribute, "name");
      for (const auto& a : atribute) {
        if (a.nume == "id" && a.spatiu == nsRelatii) curenta.id = a.valoare;
      }
    }
  }
  void sfarsit(std::string_view) override {
    if (stiva.size() == 3 && la(3, "sheet") && la(2, "sheets")) foi.push_back(curenta);
    stiva.pop_back();
  }
  void text(std::string_view) override {}

 private:
  FoaieRegistru curenta;
};

// "xl/_rels/workbook.xml.rels": relationship id → target.
class CititorRelatii : public CititorCuCale {
 public:
  std::map<std::string, std::string> tinte;

 protected:
  void inceput(std::string_view nume, const std::vector<AtributXml>& atribute) override {
    stiva.emplace_back(nume);
    if (stiva.size() == 2 && nume == "Relationship") {
      id = atribut(atribute, "Id");
      tinta = atribut(atribute, "Target");
    }
  }
  void sfarsit(std::string_view) override {
    // A later relationship with the same id replaces an earlier one.
    if (stiva.size() == 2 && la(2, "Relationship")) tinte[id] = tinta;
    stiva.pop_back();
  }
  void text(std::string_view) override {}

 private:
  std::string id, tinta;
};

// The column of a reference such as "C7": its leading capitals in base 26 (A = 1), minus 1;
// -1 without leading capitals or past the last possible column.
int64_t coloana(std::string_view ref) {
  int64_t col = 0;
  for (const char c : ref) {
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + (c - 'A' + 1);
    if (col > maxColoane) return -1;
  }
  return col - 1;
}

// What a cell's `t` attribute says about where its text is.
enum class TipCelula { valoare, sir, inline_ };

// A cell as read so far: its column (from its reference), its type and its texts.
struct Celula {
  int64_t col = -1;
  TipCelula tip = TipCelula::valoare;
  std::string v, is;
};

std::string_view valoare(const Celula& c, const TabelSiruri& siruri) {
  if (c.tip == TipCelula::sir) {
    const auto n = intreg(c.v);
    if (n && *n >= 0 && static_cast<uint64_t>(*n) < siruri.marime()) {
      return siruri[static_cast<std::size_t>(*n)];
    }
    return c.v;
  }
  if (c.tip == TipCelula::inline_) return c.is;
  return c.v;
}

// Puts a cell's value in its column: the row is padded with empty cells up to the column, a
// cell inside the row is replaced, and a cell without a usable column is appended. A row never
// grows past the 16384 cells a spreadsheet row can hold; extra cells of a forged row are dropped.
void aseaza(std::vector<std::string>& rand, const Celula& c, const TabelSiruri& siruri) {
  const int64_t col = c.col;
  if (col > 0 && static_cast<std::size_t>(col) > rand.size()) {
    rand.resize(static_cast<std::size_t>(col));
  }
  if (col >= 0 && static_cast<std::size_t>(col) < rand.size()) {
    atribuie(rand[static_cast<std::size_t>(col)], valoare(c, siruri));
  } else if (rand.size() < static_cast<std::size_t>(maxColoane)) {
    rand.emplace_back(valoare(c, siruri));
  }
}

// A worksheet part: the cell texts of the first 500 rows of sheetData, placed by column as
// each cell ends. Only two ancestors matter (sheetData at depth 2, is at depth 5), so instead of
// the whole path of names this reader keeps its depth and what those two levels are.
class CititorFoaie final : public CititorXml {
 public:
  explicit CititorFoaie(const TabelSiruri& siruri) : siruri(siruri) {}
  std::vector<std::vector<std::string>> randuri;

 protected:
  // A worksheet is most of a workbook's bytes: the scanner calls these handlers directly.
  bool citesteRapid(std::string_view xml) override {
    return scaner_xml::ScanerXml<CititorFoaie>(xml, *this).ruleaza();
  }
  bool reseteaza() override {
    nivel = 0;
    inSheetData = inIs = false;
    randuri.clear();
    inRand = inCelula = false;
    rand.clear();
    celula = {};
    colectez = nullptr;
    adancime = 0;
    return true;
  }
  void inceput(std::string_view nume, const std::vector<AtributXml>& atribute) override {
    const std::size_t d = ++nivel;
    if (d == 2) inSheetData = nume == "sheetData";
    if (d == 5) inIs = nume == "is";
    if (d == 3 && nume == "row" && inSheetData) {
      inRand = randuri.size() < maxRanduri;
      rand.clear();
    } else if (inRand && d == 4 && nume == "c") {
      inCelula = true;
      // One pass for both attributes, the last of each name winning as with atribut().
      std::string_view ref, tip;
      for (const auto& a : atribute) {
        if (a.nume.size() != 1) continue;
        if (a.nume[0] == 'r') {
          ref = a.valoare;
        } else if (a.nume[0] == 't') {
          tip = a.valoare;
        }
      }
      // Both are read now: the attribute values do not outlive this call.
      celula.col = coloana(ref);
      celula.tip = tip == "s"           ? TipCelula::sir
                   : tip == "inlineStr" ? TipCelula::inline_
                                        : TipCelula::valoare;
      celula.v.clear();
      celula.is.clear();
    } else if (inCelula && d == 5 && nume == "v") {
      celula.v.clear();
      colectez = &celula.v;
      adancime = d;
    } else if (inCelula && d == 6 && nume == "t" && inIs) {
      celula.is.clear();
      colectez = &celula.is;
      adancime = d;
    }
  }
  void sfarsit(std::string_view) override {
    const std::size_t d = nivel;
    if (colectez && d == adancime) colectez = nullptr;
    if (d == 4 && inCelula) {
      aseaza(rand, celula, siruri);
      inCelula = false;
    } else if (d == 3 && inRand) {
      const std::size_t latime = rand.size();
      randuri.push_back(std::move(rand));
      rand.clear();
      rand.reserve(std::min<std::size_t>(latime, 256));  // rows tend to be alike
      inRand = false;
    }
    --nivel;
  }
  void text(std::string_view bucata) override {
    if (colectez && nivel == adancime) colectez->append(bucata);
  }

 private:
  const TabelSiruri& siruri;
  std::size_t nivel = 0;  // depth of the element now open (the root is 1)
  bool inSheetData = false, inIs = false;
  bool inRand = false, inCelula = false;
  std::vector<std::string> rand;
  Celula celula;
  std::string* colectez = nullptr;
  std::size_t adancime = 0;
  template <class>
  friend class scaner_xml::ScanerXml;
};

std::vector<foaie> listaFoi(zip* arhiva) {
  std::vector<foaie> foi;
  auto registru = continutZip(arhiva, "xl/workbook.xml");
  if (registru.ok()) {
    CititorRegistru cr;
    cr.citeste(*registru);  // the sheets read before a fault are used
    CititorRelatii rel;
    if (auto relatii = continutZip(arhiva, "xl/_rels/workbook.xml.rels"); relatii.ok()) {
      rel.citeste(*relatii);
    }
    int pozitie = 0;
    for (const auto& f : cr.foi) {
      ++pozitie;
      std::string tinta;
      if (auto it = rel.tinte.find(f.id); it != rel.tinte.end()) tinta = it->second;
      if (tinta.starts_with("/xl/")) tinta.erase(0, 4);
      if (tinta.empty()) tinta = "worksheets/sheet" + std::to_string(pozitie) + ".xml";
      if (tinta.starts_with("xl/")) tinta.erase(0, 3);
      foi.push_back({f.nume, "xl/" + tinta});
    }
  }
  if (foi.empty()) foi.push_back({"Foaia1", "xl/worksheets/sheet1.xml"});
  return foi;
}

}  // namespace

std::string citesteXlsx(const std::string& cale) {
  auto arhiva = deschideZip(cale);
  if (!arhiva.ok()) return "nu pot deschide fișierul: " + arhiva.eroare();
  zip* z = arhiva->get();

  TabelSiruri siruri;
  if (auto continut = continutZip(z, "xl/sharedStrings.xml"); continut.ok()) {
    CititorSiruri cs;
    if (cs.citeste(*continut) == CititorXml::Sfarsit::complet) siruri = std::move(cs.siruri);
  }

  std::string iesire;
  for (const auto& f : listaFoi(z)) {
    // Later sheets can no longer change what survives the cut.
    if (iesire.size() > limitaTextOffice) break;
    auto continut = continutZip(z, f.fisier);
    if (!continut.ok()) continue;
    CititorFoaie cf(siruri);
    if (cf.citeste(*continut) != CititorXml::Sfarsit::complet) continue;
    iesire += "## Foaia: " + f.nume + "\n";
    // Only what falls inside the cut is written.
    iesire += tabelMD(cf.randuri, limitaTextOffice - std::min(iesire.size(), limitaTextOffice));
    iesire += "\n\n";
  }
  if (iesire.empty()) return "(registru gol)";
  return limiteaza((iesire));
}
