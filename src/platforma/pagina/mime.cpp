// Content types of the page's files, by extension: the table that fisierPagina fills in.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platforma/pagina.h"
#include "platforma/text.h"

std::string_view tipMime(std::string_view cale) {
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
  auto nume = cale.substr(
      cale.find_last_of('/') == std::string_view::npos ? 0 : cale.find_last_of('/') + 1);
  auto punct = nume.find_last_of('.');
  if (punct == std::string_view::npos) return "application/octet-stream";
  std::string ext(nume.substr(punct));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return literaMicaAscii(c); });
  for (const auto& [e, tip] : tipuri)
    if (e == ext) return tip;
  return "application/octet-stream";
}
