// The chunk decoder on text written with arbitrary escapes and cut into two pieces at every
// UTF-16 unit, the way servers cut a reply: the joined pieces of content, reasoning and tool
// arguments always equal the whole text, where only a surrogate that has no partner in the
// whole text and a malformed escape become U+FFFD. Nothing outside them is ever lost.
//
// The input is read three bytes at a time (kind, a, b); each triple is one unit of text:
//   0  a printable ASCII byte written raw          3  a BMP character written raw in UTF-8
//   1  the UTF-16 unit a·256+b as "\uXXXX"         4  a supplementary character written raw
//   2  one of the two-character escapes            5  a malformed escape, then a raw "z"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chat.h"

namespace {

constexpr std::string_view inlocuitor = "\xEF\xBF\xBD";

struct Unitate {
  std::string json;             // as written between the quotes
  std::vector<uint32_t> utf16;  // what it stands for; 0xFFFD for a malformed escape
};

bool surogat(uint32_t u) {
  return u >= 0xD800 && u <= 0xDFFF;
}

Unitate unitate(uint8_t tip, uint8_t a, uint8_t b) {
  static constexpr char hexMic[] = "0123456789abcdef";
  static constexpr char hexMare[] = "0123456789ABCDEF";
  Unitate u;
  switch (tip % 6) {
    case 0: {
      char c = static_cast<char>(0x20 + a % 95);
      if (c == '"' || c == '\\') c = '.';
      u.json = std::string(1, c);
      u.utf16 = {static_cast<uint32_t>(c)};
      break;
    }
    case 1: {
      const uint32_t cod = static_cast<uint32_t>(a) << 8 | b;
      const char* hex = tip & 0x80 ? hexMare : hexMic;
      u.json = "\\u";
      for (int d = 12; d >= 0; d -= 4) u.json += hex[(cod >> d) & 15];
      u.utf16 = {cod};
      break;
    }
    case 2: {
      static constexpr std::string_view scurte = "\"\\/bfnrt";
      static constexpr std::string_view valori = "\"\\/\b\f\n\r\t";
      u.json = std::string("\\") + scurte[a % 8];
      u.utf16 = {static_cast<uint32_t>(valori[a % 8])};
      break;
    }
    case 3: {
      uint32_t cod = static_cast<uint32_t>(a) << 8 | b;
      if (cod < 0x80 || surogat(cod)) cod = 0xE9;
      adaugaUtf8(u.json, cod);
      u.utf16 = {cod};
      break;
    }
    case 4: {
      const uint32_t cod = 0x10000 + ((static_cast<uint32_t>(a) << 8 | b) << 4);
      adaugaUtf8(u.json, cod);
      u.utf16 = {0xD800 + ((cod - 0x10000) >> 10), 0xDC00 + ((cod - 0x10000) & 0x3FF)};
      break;
    }
    default: {
      // "\x"-like escapes, or "\u" with fewer than four hex digits; "z" ends it unambiguously.
      static constexpr std::string_view litere = "xqU0' ";
      if (a % 2 == 0) {
        u.json = std::string("\\") + litere[b % litere.size()];
      } else {
        u.json = "\\u" + std::string(b % 4, 'a');
      }
      u.json += 'z';
      u.utf16 = {0xFFFD, 'z'};
      break;
    }
  }
  return u;
}

// The text the units stand for: pairs joined, every other surrogate U+FFFD.
std::string asteptat(const std::vector<Unitate>& unitati) {
  std::vector<uint32_t> toate;
  for (const auto& u : unitati) toate.insert(toate.end(), u.utf16.begin(), u.utf16.end());
  std::string rez;
  for (std::size_t i = 0; i < toate.size(); ++i) {
    const uint32_t c = toate[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < toate.size() && toate[i + 1] >= 0xDC00 &&
        toate[i + 1] <= 0xDFFF) {
      adaugaUtf8(rez, 0x10000 + ((c - 0xD800) << 10) + (toate[i + 1] - 0xDC00));
      ++i;
    } else if (surogat(c)) {
      rez.append(inlocuitor);
    } else {
      adaugaUtf8(rez, c);
    }
  }
  return rez;
}

std::string scrie(const std::vector<Unitate>& unitati, std::size_t de, std::size_t pana) {
  std::string s;
  for (std::size_t i = de; i < pana; ++i) s += unitati[i].json;
  return s;
}

// The three fields of a step read from pieces, joined as the step joins them.
struct Pas {
  DecodorBucati decodor;
  unireSurogate continut, gandire;
  std::string text, ganduri, argumente;

  void bucata(const std::string& sir) {
    BucataCitita b = decodor.citeste(R"({"choices":[{"index":0,"delta":{"content":")" + sir +
                                     R"(","reasoning_content":")" + sir +
                                     R"(","tool_calls":[{"index":0,"function":{"arguments":")" +
                                     sir + R"("}}]}}],"object":"chat.completion.chunk"})");
    if (!b.valida || b.bucata.Choices.size() != 1) std::abort();
    const deltaAPI& d = b.bucata.Choices[0].Delta;
    if (d.ToolCalls.size() != 1) std::abort();
    text += continut.uneste(d.Content);
    ganduri += gandire.uneste(d.Reasoning);
    argumente += d.ToolCalls[0].Function.Arguments;
  }

  void verifica(const std::string& asteptat) {
    text += continut.termina();
    ganduri += gandire.termina();
    if (text != asteptat || ganduri != asteptat || reparaSurogate(argumente) != asteptat)
      std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, std::size_t marime) {
  std::vector<Unitate> unitati;
  for (std::size_t i = 0; i + 3 <= marime && unitati.size() < 64; i += 3) {
    unitati.push_back(unitate(date[i], date[i + 1], date[i + 2]));
  }
  const std::string tot = asteptat(unitati);

  for (std::size_t taietura = 0; taietura <= unitati.size(); ++taietura) {
    Pas p;
    p.bucata(scrie(unitati, 0, taietura));
    p.bucata(scrie(unitati, taietura, unitati.size()));
    p.verifica(tot);
  }
  // Every unit in a chunk of its own.
  Pas p;
  for (std::size_t i = 0; i < unitati.size(); ++i) p.bucata(scrie(unitati, i, i + 1));
  p.verifica(tot);
  return 0;
}
