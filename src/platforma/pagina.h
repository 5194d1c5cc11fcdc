#pragma once
// The page's files, laid into the program at build time from frontend/dist (or a small
// built-in page when the page has not been built) and served from memory by both shells.
#include <string>
#include <string_view>

struct FisierPagina {
  std::string_view continut;
  std::string_view tip;  // the Content-Type header value
};

// The embedded file at the absolute path `cale` of the page's origin ("/" and "" mean
// "/index.html"; a query or fragment is ignored); nullptr when there is none.
const FisierPagina* fisierPagina(std::string_view cale);

// The Content-Type for a file name by its extension ("application/octet-stream" when unknown).
std::string_view tipMime(std::string_view cale);

// The Content-Security-Policy sent with every page file: only the app's own origin. The page's
// index.html repeats it in a meta element, without frame-ancestors (ignored there); the web
// transport's tests keep the two equal.
inline constexpr const char* politicaContinut =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
