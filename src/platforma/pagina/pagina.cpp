// Looks up the page's embedded files (the table is generated at build time).
#include "platforma/pagina.h"

#include <cstddef>
#include <string>
#include <vector>

// Filled by the generated pagina_incorporata.cpp: paths relative to the page's root.
struct FisierIncorporat {
  const char* cale;
  const char* inceput;
  const char* sfarsit;
};
extern const FisierIncorporat fisiereIncorporate[];
extern const std::size_t nrFisiereIncorporate;

namespace {

struct Tabel {
  std::vector<std::pair<std::string, FisierPagina>> fisiere;
  Tabel() {
    for (std::size_t i = 0; i < nrFisiereIncorporate; ++i) {
      const auto& f = fisiereIncorporate[i];
      std::string cale = std::string("/") + f.cale;
      fisiere.push_back({cale, FisierPagina{std::string_view(f.inceput, static_cast<std::size_t>(
                                                                            f.sfarsit - f.inceput)),
                                            tipMime(cale)}});
    }
  }
};

}  // namespace

const FisierPagina* fisierPagina(std::string_view cale) {
  static const Tabel tabel;
  auto taietura = cale.find_first_of("?#");
  if (taietura != std::string_view::npos) cale = cale.substr(0, taietura);
  if (cale.empty() || cale == "/") cale = "/index.html";
  for (const auto& [c, f] : tabel.fisiere)
    if (c == cale) return &f;
  return nullptr;
}
