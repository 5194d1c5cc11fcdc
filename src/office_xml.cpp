// The streaming XML reader behind the Office readers (expat with namespace processing), and the
// small number and cut helpers they share.
#include <expat.h>

#include <climits>
#include <limits>

#include "office_intern.h"
#include "platforma/text.h"

namespace {

// Expat joins a namespace URI and a local name with this character. It is not allowed anywhere
// in an XML 1.0 document, so it can never be part of a name or a URI.
constexpr char separator = '\x01';

void desparte(const char* nume, std::string_view& spatiu, std::string_view& local) {
  std::string_view tot(nume);
  const auto poz = tot.rfind(separator);
  if (poz == std::string_view::npos) {
    spatiu = {};
    local = tot;
  } else {
    spatiu = tot.substr(0, poz);
    local = tot.substr(poz + 1);
  }
}

}  // namespace

struct CititorXml::Apeluri {
  static void inceput(void* date, const XML_Char* nume, const XML_Char** atribute) {
    auto* cititor = static_cast<CititorXml*>(date);
    // One list reused for every element: most elements of a large part carry attributes.
    std::vector<AtributXml>& lista = cititor->atribute_;
    lista.clear();
    for (const XML_Char** a = atribute; a && a[0]; a += 2) {
      AtributXml at;
      desparte(a[0], at.spatiu, at.nume);
      at.valoare = a[1];
      lista.push_back(at);
    }
    std::string_view spatiu, local;
    desparte(nume, spatiu, local);
    cititor->inceput(local, lista);
  }
  static void sfarsit(void* date, const XML_Char* nume) {
    std::string_view spatiu, local;
    desparte(nume, spatiu, local);
    static_cast<CititorXml*>(date)->sfarsit(local);
  }
  static void text(void* date, const XML_Char* bucata, int lungime) {
    static_cast<CititorXml*>(date)->text(
        std::string_view(bucata, static_cast<std::size_t>(lungime)));
  }
};

CititorXml::Sfarsit CititorXml::citeste(std::string_view xml) {
  if (reseteaza()) {
    if (citesteRapid(xml)) return Sfarsit::complet;
    reseteaza();
  }
  return citesteExpat(xml);
}

CititorXml::Sfarsit CititorXml::citesteExpat(std::string_view xml) {
  const char sep[2] = {separator, '\0'};
  XML_Parser parser = XML_ParserCreateNS(nullptr, sep[0]);
  if (!parser) return Sfarsit::malformat;
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, &Apeluri::inceput, &Apeluri::sfarsit);
  XML_SetCharacterDataHandler(parser, &Apeluri::text);
  oprit_ = false;

  // Fed in pieces so that a stop requested by a handler takes effect soon after.
  constexpr std::size_t bucata = 64 * 1024;
  Sfarsit rezultat = Sfarsit::complet;
  std::size_t poz = 0;
  do {
    const std::size_t n = std::min(bucata, xml.size() - poz);
    const bool ultima = poz + n == xml.size();
    if (XML_Parse(parser, xml.data() + poz, static_cast<int>(n), ultima) != XML_STATUS_OK) {
      rezultat = oprit_ ? Sfarsit::oprit : Sfarsit::malformat;
      break;
    }
    poz += n;
    if (oprit_) {
      rezultat = Sfarsit::oprit;
      break;
    }
  } while (poz < xml.size());
  XML_ParserFree(parser);
  return rezultat;
}

std::string_view atribut(const std::vector<AtributXml>& atribute, std::string_view nume) {
  std::string_view valoare;
  for (const auto& a : atribute) {
    if (a.nume == nume) valoare = a.valoare;
  }
  return valoare;
}

std::optional<int64_t> intreg(std::string_view text) {
  std::size_t i = 0;
  bool negativ = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negativ = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // Accumulated as a negative number so that INT64_MIN fits.
  int64_t valoare = 0;
  constexpr int64_t minim = std::numeric_limits<int64_t>::min();
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int cifra = c - '0';
    if (valoare < (minim + cifra) / 10) return std::nullopt;
    valoare = valoare * 10 - cifra;
  }
  if (!negativ) {
    if (valoare == minim) return std::nullopt;
    valoare = -valoare;
  }
  return valoare;
}
