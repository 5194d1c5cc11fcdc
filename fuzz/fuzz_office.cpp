// Office files from arbitrary bytes: as a whole file (any archive structure at all), or as the
// XML parts of a well-formed package so that the XML readers see the bytes directly. Every
// reader must answer with text, bounded by the cut and its mark.
#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "office.h"

namespace {

const std::string& dosarLucru() {
  static const std::string dosar = [] {
    const auto d = std::filesystem::temp_directory_path() /
                   ("velkora-fuzz-office-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dosar;
}

void scrieFisier(const std::string& cale, std::string_view date) {
  std::ofstream f(cale, std::ios::binary | std::ios::trunc);
  f.write(date.data(), static_cast<std::streamsize>(date.size()));
}

// A package holding `parti` (name, content) in order, stored uncompressed.
void scriePachet(const std::string& cale,
                 const std::vector<std::pair<std::string, std::string_view>>& parti) {
  int eroare = 0;
  zip_t* z = zip_open(cale.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &eroare);
  if (!z) std::abort();
  for (const auto& [nume, continut] : parti) {
    zip_source_t* s = zip_source_buffer(z, continut.data(), continut.size(), 0);
    const zip_int64_t i = zip_file_add(z, nume.c_str(), s, ZIP_FL_ENC_RAW);
    if (i < 0) std::abort();
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  if (zip_close(z) != 0) std::abort();
}

// Splits the input at 0xFF bytes into at most `n` parts (missing ones empty).
std::vector<std::string_view> parti(std::string_view date, std::size_t n) {
  std::vector<std::string_view> rezultat;
  while (rezultat.size() + 1 < n) {
    const auto poz = date.find('\xFF');
    if (poz == std::string_view::npos) break;
    rezultat.push_back(date.substr(0, poz));
    date.remove_prefix(poz + 1);
  }
  rezultat.push_back(date);
  rezultat.resize(n);
  return rezultat;
}

void verifica(const std::string& text) {
  if (text.empty()) std::abort();
  if (text.size() > limitaTextOffice + semnTaiat.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octeti, size_t marime) {
  if (marime == 0) return 0;
  const unsigned mod = octeti[0] % 6;
  const std::string_view date(reinterpret_cast<const char*>(octeti) + 1, marime - 1);
  const std::string& dosar = dosarLucru();
  static const char* const extensii[] = {".xlsx", ".docx", ".pptx"};

  if (mod < 3) {
    const std::string cale = dosar + "/fisier" + extensii[mod];
    scrieFisier(cale, date);
    verifica(CitesteOffice(cale));
  } else if (mod == 3) {
    const std::string cale = dosar + "/document.docx";
    scriePachet(cale, {{"word/document.xml", date}});
    verifica(citesteDocx(cale));
  } else if (mod == 4) {
    const auto p = parti(date, 4);
    const std::string cale = dosar + "/registru.xlsx";
    scriePachet(cale, {{"xl/workbook.xml", p[0]},
                       {"xl/_rels/workbook.xml.rels", p[1]},
                       {"xl/sharedStrings.xml", p[2]},
                       {"xl/worksheets/sheet1.xml", p[3]}});
    verifica(citesteXlsx(cale));
  } else {
    const auto p = parti(date, 2);
    const std::string cale = dosar + "/prezentare.pptx";
    scriePachet(cale, {{"ppt/slides/slide1.xml", p[0]}, {"ppt/notesSlides/notesSlide1.xml", p[1]}});
    verifica(citestePptx(cale));
  }
  return 0;
}
