// Content types of the page's files, by extension: the table that fisierPagina fills in.
#include <array>
#include <string>
#include <utility>

#include "platforma/fisier.h"
#include "platforma/pagina.h"

std::string_view tipMime(std::string_view cale) {
  // A linear scan over 20 entries; no extension repeats, so the first equal one is the only match
  // and order does not matter.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> tipuri{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  // The table keys carry the leading dot, so a match needs extensie to return the extension in
  // that same form.
  const std::string ext = extensie(cale);
  for (const auto& [e, tip] : tipuri)
    if (e == ext) return tip;
  // Any extension not in the table gets the generic binary type, which the page lookup then stores
  // for that file.
  return "application/octet-stream";
}
