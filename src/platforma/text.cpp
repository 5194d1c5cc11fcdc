/*
 * Most helpers here rest on one strict UTF-8 decoder, secventaUtf8, which reads a single code
 * point at the front of a view. esteUtf8, reparaUtf8, taieSpatii, nrCaractere and primeleCaractere
 * walk a text with it forward, and secventaInapoi uses it to step backward from the end. The JSON
 * wrappers set the library's no-throw options, and uuidNou formats random bytes from a per-thread
 * generator.
 */
#include "platforma/text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, with its code point; 0 when invalid.
std::size_t secventaUtf8(std::string_view s, char32_t& cp) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t n;
  char32_t min;
  // The lead byte's high bits give the sequence length and its low payload bits; `min` is the
  // smallest code point that length may carry, so overlong forms are caught.
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Example: C0 80 decodes to 0, below min 0x80, so it is refused; ED A0 80 decodes to 0xD800, a
  // surrogate, also refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// The code point that ends at `sfarsit` (exclusive), with its length; 0 when invalid.
std::size_t secventaInapoi(std::string_view s, std::size_t sfarsit, char32_t& cp) {
  // Tries lengths 1 to 4 that end at `sfarsit` and takes the first that decodes to exactly that
  // length; a lone trailing continuation byte matches none and gives 0.
  for (std::size_t n = 1; n <= 4 && n <= sfarsit; ++n) {
    if (secventaUtf8(s.substr(sfarsit - n, n), cp) == n) return n;
  }
  return 0;
}

}  // namespace

void adaugaUtf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    // Example: U+00E9 gives 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool esteUtf8(std::string_view text) {
  char32_t cp;
  while (!text.empty()) {
    const std::size_t n = secventaUtf8(text, cp);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::string reparaUtf8(std::string_view text) {
  std::string iesire;
  iesire.reserve(text.size());
  char32_t cp;
  while (!text.empty()) {
    const std::size_t n = secventaUtf8(text, cp);
    if (n == 0) {
      // Each invalid byte becomes one U+FFFD, and decoding resumes at the next byte.
      iesire += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      iesire.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return iesire;
}

std::string jsonText(const Json& valoare) {
  // Indent -1 means no line breaks; ensure_ascii false keeps non-ASCII characters as UTF-8 instead
  // of escaping them.
  return valoare.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json citesteJson(std::string_view text) {
  // No parser callback, and allow_exceptions false, so malformed input yields a discarded value.
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

bool esteSpatiuAlb(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view taieSpatii(std::string_view text) {
  char32_t cp;
  while (!text.empty()) {
    const std::size_t n = secventaUtf8(text, cp);
    // An invalid sequence also stops trimming, so invalid bytes at either edge are kept.
    if (n == 0 || !esteSpatiuAlb(cp)) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    const std::size_t n = secventaInapoi(text, text.size(), cp);
    if (n == 0 || !esteSpatiuAlb(cp)) break;
    text.remove_suffix(n);
  }
  return text;
}

bool doarSpatii(std::string_view text) {
  return taieSpatii(text).empty();
}

std::string scurteaza(std::string_view text, std::size_t limita, std::string_view semn) {
  if (text.size() <= limita) return std::string(text);
  std::string iesire(text.substr(0, limita));
  iesire += semn;
  return iesire;
}

std::string limiteaza(std::string_view text) {
  return scurteaza(text, limitaRezultat, semnTaiat);
}

std::size_t nrCaractere(std::string_view text) {
  std::size_t n = 0;
  char32_t cp;
  while (!text.empty()) {
    const std::size_t lung = secventaUtf8(text, cp);
    // Skips one byte on invalid input so the loop always advances.
    text.remove_prefix(lung == 0 ? 1 : lung);
    ++n;
  }
  return n;
}

std::string_view primeleCaractere(std::string_view text, std::size_t n) {
  std::size_t poz = 0;
  char32_t cp;
  for (std::size_t i = 0; i < n && poz < text.size(); ++i) {
    const std::size_t lung = secventaUtf8(text.substr(poz), cp);
    poz += lung == 0 ? 1 : lung;
  }
  return text.substr(0, poz);
}

std::string uuidNou() {
  // Seeded once per thread from random_device, so threads never share generator state.
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::array<unsigned char, 16> b;
  for (std::size_t i = 0; i < b.size(); i += 8) {
    const std::uint64_t r = gen();
    for (std::size_t j = 0; j < 8; ++j) b[i + j] = static_cast<unsigned char>(r >> (8 * j));
  }
  // Sets the version nibble to 4 and the variant's top bits to 10.
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  // 32 hex digits, 4 dashes and the terminating zero.
  char s[37];
  std::snprintf(s, sizeof s, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                b[13], b[14], b[15]);
  return s;
}
