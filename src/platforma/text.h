#pragma once
// Text helpers shared by every area: locale-free ASCII classes, UTF-8 repair and validity, Unicode
// white space, byte cuts, JSON serialisation that never throws, and random UUIDs.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// JSON with keys kept in insertion order: the wire and bridge formats fix the key order.
using Json = nlohmann::ordered_json;

// ASCII classes of one byte, the same under every process locale (GTK sets the locale from the
// environment, and a single-byte locale would count bytes from 0x80 as letters).
constexpr bool esteCifraAscii(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool esteLiteraAscii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool esteAlfanumericAscii(char c) {
  return esteCifraAscii(c) || esteLiteraAscii(c);
}
// The byte with an ASCII capital letter made small; every other byte unchanged.
constexpr char literaMicaAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool esteUtf8(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string reparaUtf8(std::string_view text);

// Appends the code point's UTF-8 form (1 to 4 bytes); the caller keeps it below U+110000.
void adaugaUtf8(std::string& s, uint32_t c);

// Serialises JSON compactly; invalid UTF-8 inside strings becomes U+FFFD instead of throwing.
std::string jsonText(const Json& valoare);

// Parses JSON without throwing; a discarded value (is_discarded()) on bad input.
Json citesteJson(std::string_view text);

// Unicode White_Space at the start of `text` / at its end (the length of the run, in bytes).
bool esteSpatiuAlb(char32_t c);
std::string_view taieSpatii(std::string_view text);
// True when nothing but white space is left after trimming.
bool doarSpatii(std::string_view text);

// The first `limita` bytes of `text` followed by `semn` when it is longer; the text itself
// otherwise. The cut may fall inside a multi-byte character.
std::string scurteaza(std::string_view text, std::size_t limita, std::string_view semn);

// Every text a tool hands to the model is cut to its first `limitaRezultat` bytes, followed by
// `semnTaiat` when it is longer.
inline constexpr std::size_t limitaRezultat = 40000;
inline constexpr std::string_view semnTaiat = "\n…(taiat)";
std::string limiteaza(std::string_view text);

// Number of Unicode code points of UTF-8 text (an invalid byte counts as one).
std::size_t nrCaractere(std::string_view text);
// The first `n` code points of UTF-8 text.
std::string_view primeleCaractere(std::string_view text, std::size_t n);

// A random version-4 UUID in its canonical 36-character form.
std::string uuidNou();
