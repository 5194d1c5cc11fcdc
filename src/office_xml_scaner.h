// The quick scanner for plain XML parts (the worksheets and shared strings of a workbook are
// megabytes of small elements). It accepts only what it can check as fully as expat does and
// gives up on everything else (comments, CDATA, processing instructions, a DOCTYPE, other
// encodings, non-ASCII names, '&' or white space other than a space in attribute values,
// carriage returns, a namespace declaration it would have to judge): the caller then lets expat
// read the part, so a document it gives up on costs one extra pass and nothing else.
//
// A template over the reader: a final reader (the worksheet's, which sees hundreds of thousands
// of elements) has its handlers called directly; every other reader goes through CititorXml's
// virtual ones (citesteSimplu).
#pragma once
#include <array>
#include <cstdint>

#include "office_intern.h"
#include "platforma/text.h"

namespace scaner_xml {

inline constexpr std::string_view nsXml = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view nsXmlns = "http://www.w3.org/2000/xmlns/";

// ASCII name characters: 1 may start a name, 2 may follow.
inline constexpr std::array<uint8_t, 256> claseNume = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = 3;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = 3;
  t['_'] = 3;
  for (int c = '0'; c <= '9'; ++c) t[c] = 2;
  t['.'] = t['-'] = 2;
  return t;
}();

// Bytes that end a plain run of an attribute value (either quote is checked after).
inline constexpr std::array<bool, 256> opresteValoare = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  t['<'] = t['&'] = t['"'] = t['\''] = true;
  return t;
}();

// Bytes that end a plain run of character data.
inline constexpr std::array<bool, 256> opresteText = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = c != '\t' && c != '\n';
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  t['<'] = t['&'] = t[']'] = true;
  return t;
}();

// Names are a few bytes long: a plain loop beats a call to memcmp.
inline bool aceleasi(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

inline bool spatiu(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// A character XML allows in a document.
inline bool caracterXml(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence of an allowed character at `s[i]` (a byte of
// 0x80 or more), or 0.
inline std::size_t secventa(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;  // overlong
  return caracterXml(cp) ? n : 0;
}

// Friend of CititorXml (and of a final reader that uses it directly): drives the handlers.
template <class Cititor>
class ScanerXml {
 public:
  ScanerXml(std::string_view xml, Cititor& c) : x_(xml), c_(c) {}

  bool ruleaza() {
    if (!declaratieXml()) return false;
    if (!spatii() || p_ >= x_.size() || x_[p_] != '<') return false;
    if (!element()) return false;
    while (!deschise_.empty()) {
      if (!continut()) return false;
    }
    return spatii() && p_ == x_.size();
  }

 private:
  struct Legatura {
    std::string_view prefix, uri;
    std::size_t adancime;
  };
  struct Deschis {
    std::string_view nume, local;
  };

  // White space up to the next non-space; false on a carriage return or other control byte.
  [[gnu::always_inline]] bool spatii() {
    while (p_ < x_.size()) {
      const unsigned char c = static_cast<unsigned char>(x_[p_]);
      if (c > ' ') return true;  // the usual case: a name, a quote or '>' right away
      if (!spatiu(static_cast<char>(c))) return c != '\r';
      ++p_;
    }
    return true;
  }

  // The XML declaration, when present: version 1.0, UTF-8 if it names an encoding.
  bool declaratieXml() {
    if (x_.substr(0, 5) != "<?xml") return x_.substr(0, 2) != "<?";
    p_ = 5;
    bool versiune = false;
    for (int i = 0;; ++i) {
      const std::size_t inainte = p_;
      while (p_ < x_.size() && spatiu(x_[p_])) ++p_;
      if (x_.substr(p_, 2) == "?>") {
        p_ += 2;
        return versiune;
      }
      if (p_ == inainte || i > 2) return false;
      std::string_view nume, valoare;
      if (!perecheDeclaratie(nume, valoare)) return false;
      if (i == 0) {
        if (nume != "version" || valoare != "1.0") return false;
        versiune = true;
      } else if (nume == "encoding" && i == 1) {
        if (valoare != "UTF-8" && valoare != "utf-8") return false;
      } else if (nume == "standalone") {
        if (valoare != "yes" && valoare != "no") return false;
      } else {
        return false;
      }
    }
  }
  bool perecheDeclaratie(std::string_view& nume, std::string_view& valoare) {
    const std::size_t inceput = p_;
    while (p_ < x_.size() && x_[p_] >= 'a' && x_[p_] <= 'z') ++p_;
    nume = x_.substr(inceput, p_ - inceput);
    while (p_ < x_.size() && spatiu(x_[p_])) ++p_;
    if (p_ >= x_.size() || x_[p_] != '=') return false;
    ++p_;
    while (p_ < x_.size() && spatiu(x_[p_])) ++p_;
    if (p_ >= x_.size() || (x_[p_] != '"' && x_[p_] != '\'')) return false;
    const char ghilimea = x_[p_++];
    const std::size_t v = p_;
    while (p_ < x_.size() && x_[p_] != ghilimea) {
      const char c = x_[p_];
      if (!(claseNume[static_cast<unsigned char>(c)] & 2)) return false;
      ++p_;
    }
    if (p_ >= x_.size()) return false;
    valoare = x_.substr(v, p_ - v);
    ++p_;
    return true;
  }

  // A name: ASCII letters, digits, "_.-", with at most one ':' between two non-empty parts.
  [[gnu::always_inline]] bool nume(std::string_view& tot, std::string_view& prefix,
                                   std::string_view& local) {
    const std::size_t inceput = p_;
    if (p_ >= x_.size() || !(claseNume[static_cast<unsigned char>(x_[p_])] & 1)) return false;
    std::size_t doua = std::string_view::npos;
    ++p_;
    while (p_ < x_.size()) {
      const unsigned char c = static_cast<unsigned char>(x_[p_]);
      if (claseNume[c] & 2) {
        ++p_;
      } else if (c == ':' && doua == std::string_view::npos && p_ + 1 < x_.size() &&
                 (claseNume[static_cast<unsigned char>(x_[p_ + 1])] & 1)) {
        doua = p_;
        p_ += 2;
      } else {
        break;
      }
    }
    if (p_ < x_.size() && static_cast<unsigned char>(x_[p_]) >= 0x80) return false;
    tot = x_.substr(inceput, p_ - inceput);
    if (doua == std::string_view::npos) {
      prefix = {};
      local = tot;
    } else {
      prefix = x_.substr(inceput, doua - inceput);
      local = x_.substr(doua + 1, p_ - doua - 1);
    }
    return true;
  }

  // The namespace bound to `prefix` now; false when none is.
  bool uri(std::string_view prefix, std::string_view& rezultat) const {
    if (prefix == "xml") {
      rezultat = nsXml;
      return true;
    }
    for (auto it = legaturi_.rbegin(); it != legaturi_.rend(); ++it) {
      if (it->prefix == prefix) {
        rezultat = it->uri;
        return true;
      }
    }
    return false;
  }

  // A start tag (p_ at '<'): its attributes, namespace declarations and the start handler;
  // for an empty element the end handler too.
  // A namespace declaration among the attributes as first read (prefix still in `spatiu`).
  static bool declaratie(const AtributXml& a) {
    return (a.spatiu.empty() && a.nume == "xmlns") || a.spatiu == "xmlns";
  }

  bool element() {
    ++p_;
    std::string_view tot, prefix, local;
    if (!nume(tot, prefix, local)) return false;
    const std::size_t adancime = deschise_.size() + 1;
    // Attributes go straight into the handler's list; while reading, `spatiu` holds the prefix.
    std::vector<AtributXml>& lista = c_.atribute_;
    lista.clear();
    bool gol = false, cuSpatii = !prefix.empty();
    for (;;) {
      const std::size_t inainte = p_;
      if (!spatii() || p_ >= x_.size()) return false;
      const char c = x_[p_];
      if (c == '>') {
        ++p_;
        break;
      }
      if (c == '/') {
        if (p_ + 1 >= x_.size() || x_[p_ + 1] != '>') return false;
        p_ += 2;
        gol = true;
        break;
      }
      if (p_ == inainte) return false;  // attributes are apart
      // Read in place at the end of the list; on any fault the list is not used again.
      AtributXml& a = lista.emplace_back();
      std::string_view totAtribut;
      if (!nume(totAtribut, a.spatiu, a.nume)) return false;
      if (!spatii() || p_ >= x_.size() || x_[p_] != '=') return false;
      ++p_;
      if (!spatii() || p_ >= x_.size() || (x_[p_] != '"' && x_[p_] != '\'')) return false;
      const char ghilimea = x_[p_++];
      const std::size_t v = p_;
      for (;;) {
        while (p_ < x_.size() && !opresteValoare[static_cast<unsigned char>(x_[p_])]) ++p_;
        if (p_ >= x_.size()) return false;
        const unsigned char b = static_cast<unsigned char>(x_[p_]);
        if (b == static_cast<unsigned char>(ghilimea)) break;
        if (b == '"' || b == '\'') {  // the other quote
          ++p_;
          continue;
        }
        if (b < 0x20 || b == '<' || b == '&') return false;
        if (b >= 0x80) {
          const std::size_t n = secventa(x_, p_);
          if (n == 0) return false;
          p_ += n;
        } else {
          ++p_;
        }
      }
      a.valoare = x_.substr(v, p_ - v);
      ++p_;
      const bool decl = declaratie(a);
      cuSpatii = cuSpatii || decl || !a.spatiu.empty();
      for (std::size_t i = 0; i + 1 < lista.size(); ++i) {
        const AtributXml& b = lista[i];
        // A repeated name, or two names that could mean the same expanded name: left to expat.
        if (aceleasi(b.nume, a.nume) && (b.spatiu == a.spatiu || (!decl && !declaratie(b))))
          return false;
      }
    }
    if (!cuSpatii) return deschide(tot, local, gol, adancime);  // plain names only

    // Namespace declarations first: they hold for the element's own name and attributes.
    for (const auto& a : lista) {
      if (!declaratie(a)) continue;
      if (a.spatiu.empty()) {
        if (a.valoare == nsXml || a.valoare == nsXmlns) return false;
        legaturi_.push_back({{}, a.valoare, adancime});
      } else {
        if (a.valoare.empty() || a.nume == "xml" || a.nume == "xmlns" || a.valoare == nsXml ||
            a.valoare == nsXmlns)
          return false;
        legaturi_.push_back({a.nume, a.valoare, adancime});
      }
    }
    if (prefix == "xmlns") return false;
    std::string_view spatiuElement;
    if (!prefix.empty() && !uri(prefix, spatiuElement)) return false;
    // Declarations leave the list; prefixes become their namespaces.
    std::size_t n = 0;
    for (std::size_t i = 0; i < lista.size(); ++i) {
      AtributXml a = lista[i];
      if (declaratie(a)) continue;
      if (!a.spatiu.empty() && !uri(a.spatiu, a.spatiu)) return false;
      lista[n++] = a;
    }
    lista.resize(n);
    return deschide(tot, local, gol, adancime);
  }

  // The start handler; for an empty element the end handler too.
  bool deschide(std::string_view tot, std::string_view local, bool gol, std::size_t adancime) {
    c_.inceput(local, c_.atribute_);
    if (gol) {
      c_.sfarsit(local);
      inchideLegaturi(adancime);
    } else {
      // Written field by field: a temporary copied in whole stalls on its store-to-load forward.
      Deschis& d = deschise_.emplace_back();
      d.nume = tot;
      d.local = local;
    }
    return true;
  }

  void inchideLegaturi(std::size_t adancime) {
    while (!legaturi_.empty() && legaturi_.back().adancime >= adancime) legaturi_.pop_back();
  }

  // What follows inside the innermost open element: character data, a child or its end tag.
  bool continut() {
    if (p_ >= x_.size()) return false;
    if (x_[p_] != '<') return textul();
    if (p_ + 1 >= x_.size()) return false;
    const char c = x_[p_ + 1];
    if (c == '/') {
      p_ += 2;
      // The end tag repeats the open name byte for byte, then only white space and '>'.
      const std::string_view deschis = deschise_.back().nume;
      if (!aceleasi(x_.substr(p_, deschis.size()), deschis)) return false;
      p_ += deschis.size();
      if (!spatii() || p_ >= x_.size() || x_[p_] != '>') return false;
      ++p_;
      c_.sfarsit(deschise_.back().local);
      inchideLegaturi(deschise_.size());
      deschise_.pop_back();
      return true;
    }
    return element();
  }

  // Character data up to the next '<', decoded, as one piece.
  bool textul() {
    const std::size_t inceput = p_;
    std::size_t bucata = p_;  // start of the part not yet copied once something was decoded
    bool decodat = false;
    for (;;) {
      while (p_ < x_.size() && !opresteText[static_cast<unsigned char>(x_[p_])]) ++p_;
      if (p_ >= x_.size()) return false;  // the document ends inside an element
      const unsigned char b = static_cast<unsigned char>(x_[p_]);
      if (b == '<') break;
      if (b >= 0x80) {
        const std::size_t n = secventa(x_, p_);
        if (n == 0) return false;
        p_ += n;
      } else if (b == ']') {
        if (x_.substr(p_, 3) == "]]>") return false;
        ++p_;
      } else if (b == '&') {
        if (!decodat) tampon_.clear();
        decodat = true;
        tampon_.append(x_.substr(bucata, p_ - bucata));
        if (!entitate()) return false;
        bucata = p_;
      } else {
        return false;  // a control byte or a carriage return
      }
    }
    if (decodat) {
      tampon_.append(x_.substr(bucata, p_ - bucata));
      c_.text(tampon_);
    } else {
      c_.text(x_.substr(inceput, p_ - inceput));
    }
    return true;
  }

  // The reference at '&' appended to the buffer: a predefined entity or a character reference.
  bool entitate() {
    const std::size_t sf = x_.find(';', p_);
    if (sf == std::string_view::npos || sf - p_ > 12) return false;
    const std::string_view ref = x_.substr(p_ + 1, sf - p_ - 1);
    p_ = sf + 1;
    if (ref == "lt") return tampon_ += '<', true;
    if (ref == "gt") return tampon_ += '>', true;
    if (ref == "amp") return tampon_ += '&', true;
    if (ref == "quot") return tampon_ += '"', true;
    if (ref == "apos") return tampon_ += '\'', true;
    if (ref.size() < 2 || ref[0] != '#') return false;
    const bool hex = ref[1] == 'x';
    const std::string_view cifre = ref.substr(hex ? 2 : 1);
    if (cifre.empty() || cifre.size() > 8) return false;
    uint32_t cp = 0;
    for (const char c : cifre) {
      uint32_t d;
      if (c >= '0' && c <= '9') {
        d = static_cast<uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        d = static_cast<uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        d = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      cp = cp * (hex ? 16 : 10) + d;
    }
    if (!caracterXml(cp)) return false;
    adaugaUtf8(tampon_, cp);
    return true;
  }

  std::string_view x_;
  Cititor& c_;
  std::size_t p_ = 0;
  std::vector<Deschis> deschise_;
  std::vector<Legatura> legaturi_;
  std::string tampon_;
};

}  // namespace scaner_xml
