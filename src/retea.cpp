// Pieces shared by the web search and the page fetch: the browser header set, the HTML-to-text
// reduction, result links, and the check of a web address before a request is built.
#include "retea.h"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platforma/text.h"

// A function-local static, so the map is built on the first call (the language makes that
// initialization safe across threads) and every later call returns the same object; being a
// std::map, it is iterated in name order.
const std::map<std::string, std::string>& anteteBrowser() {
  static const std::map<std::string, std::string> antete = {
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/139.0.0.0 Safari/537.36"},
      {"Accept",
       "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/"
       "*;q=0.8"},
      {"Accept-Language", "en-US,en;q=0.9"},
      {"Connection", "keep-alive"},
      {"Sec-Fetch-Dest", "document"},
      {"Sec-Fetch-Mode", "navigate"},
      {"Sec-Fetch-Site", "none"},
      {"Sec-Fetch-User", "?1"},
      {"Sec-Ch-Ua",
       "\"Not;A=Brand\";v=\"99\", \"Google Chrome\";v=\"139\", \"Chromium\";v=\"139\""},
      {"Sec-Ch-Ua-Mobile", "?0"},
      {"Sec-Ch-Ua-Platform", "\"Windows\""},
      {"Upgrade-Insecure-Requests", "1"},
  };
  return antete;
}

namespace {

// ASCII case-insensitive equality of header names; the sizes are compared first, so std::equal
// never reads past the end of `b`. For example, "content-type" matches "Content-Type".
bool acelasiNume(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return literaMicaAscii(x) == literaMicaAscii(y);
         });
}

// The value of one hex digit in either case, or -1 for any other byte: 'c' and 'C' both give 12.
int cifraHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first malformed percent escape of `parte` ("%" not followed by two hex digits), or empty.
std::string_view escapeGresit(std::string_view parte) {
  // After a valid escape the two digits are skipped, so "%25" counts as one escape and its "2" is
  // never taken for the start of another; "a%zz" yields "%zz".
  for (std::size_t i = 0; i < parte.size(); ++i) {
    if (parte[i] != '%') continue;
    // substr clamps at the end, so for "ab%4" the reported escape is "%4".
    if (i + 2 >= parte.size()) return parte.substr(i, 3);  // fewer than two characters follow
    if (cifraHex(parte[i + 1]) < 0 || cifraHex(parte[i + 2]) < 0) return parte.substr(i, 3);
    i += 2;
  }
  return {};
}

// Characters allowed in a host name as written in an address (escapes are checked apart).
bool caracterGazda(char c) {
  // Bytes from 0x80 pass so that non-ASCII names in UTF-8 are accepted; "%" passes here because
  // escapeGresit checks the escapes.
  if (static_cast<unsigned char>(c) >= 0x80 || esteAlfanumericAscii(c)) return true;
  return std::string_view("-._~!$&'()*+,;=:[]<>\"%").find(c) != std::string_view::npos;
}

}  // namespace

// For each browser header, every existing header of that name in any letter case is removed and
// the browser value is appended. Headers with other names are kept, and the browser set ends up
// after them.
void puneAntete(CerereHTTP& cerere) {
  auto& antete = cerere.antete;
  for (const auto& antet : anteteBrowser()) {
    std::erase_if(antete, [&](const auto& a) { return acelasiNume(a.first, antet.first); });
    antete.push_back(antet);
  }
}

const re2::RE2& reTaguri() {
  static const re2::RE2 re("<[^>]+>", re2::RE2::Latin1);
  return re;
}

// Tags are removed before entities are decoded, so a "&lt;b&gt;" in the text becomes "<b>" and is
// not stripped as a tag.
std::string faraTaguri(std::string_view html) {
  std::string fara(html);
  re2::RE2::GlobalReplace(&fara, reTaguri(), "");

  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> entitati = {{
      {"&amp;", "&"},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&quot;", "\""},
      {"&#x27;", "'"},
      {"&#39;", "'"},
      {"&nbsp;", " "},
  }};
  std::string text;
  text.reserve(fara.size());
  std::string_view rest = fara;
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    if (amp == std::string_view::npos) {
      text.append(rest);
      break;
    }
    text.append(rest.substr(0, amp));
    rest.remove_prefix(amp);
    // With no known entity at this "&", one byte is consumed and "&" is emitted. "&copy;"
    // therefore stays as written, and "&amp;lt;" gives "&lt;", since the output is not scanned
    // again.
    std::size_t consumat = 1;
    std::string_view inlocuire = "&";
    for (const auto& [entitate, valoare] : entitati) {
      if (rest.starts_with(entitate)) {
        consumat = entitate.size();
        inlocuire = valoare;
        break;
      }
    }
    text.append(inlocuire);
    rest.remove_prefix(consumat);
  }
  return std::string(taieSpatii(text));
}

std::string curataLink(std::string_view link) {
  const std::size_t poz = link.find("uddg=");
  if (poz == std::string_view::npos) return std::string(link);
  const std::string_view codat = link.substr(poz + 5);
  std::string adresa;
  adresa.reserve(codat.size());
  for (std::size_t i = 0; i < codat.size(); ++i) {
    const char c = codat[i];
    if (c == '+') {
      adresa += ' ';
    } else if (c == '%') {
      // A truncated or non-hex escape abandons the decoding and returns the link as given.
      if (i + 2 >= codat.size()) return std::string(link);
      const int a = cifraHex(codat[i + 1]), b = cifraHex(codat[i + 2]);
      if (a < 0 || b < 0) return std::string(link);
      adresa += static_cast<char>(a * 16 + b);
      i += 2;
    } else {
      adresa += c;
    }
  }
  if (const std::size_t rut = adresa.find("&rut="); rut != std::string::npos) adresa.resize(rut);
  return adresa;
}

// Control bytes are rejected anywhere, the query included; escapes are checked only in the
// fragment, the userinfo, the host and the path.
Rezultat<void> valideazaAdresa(std::string_view adresa) {
  for (const char c : adresa) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return Eroare{"adresă invalidă: caracter de control în adresă"};
  }
  auto escape = [](std::string_view parte) -> Rezultat<void> {
    if (const auto gresit = escapeGresit(parte); !gresit.empty()) {
      return Eroare{"adresă invalidă: secvență procentuală greșită \"" + std::string(gresit) +
                    "\""};
    }
    return {};
  };

  std::string_view rest = adresa;
  // The fragment and the path must hold valid escapes; the query is sent as written.
  if (const std::size_t diez = rest.find('#'); diez != std::string_view::npos) {
    if (auto r = escape(rest.substr(diez + 1)); !r.ok()) return r;
    rest = rest.substr(0, diez);
  }
  if (const std::size_t semn = rest.find('?'); semn != std::string_view::npos) {
    rest = rest.substr(0, semn);
  }
  // An optional scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  if (!rest.empty() && esteLiteraAscii(rest[0])) {
    std::size_t i = 1;
    while (i < rest.size() &&
           (esteAlfanumericAscii(rest[i]) || rest[i] == '+' || rest[i] == '-' || rest[i] == '.')) {
      ++i;
    }
    // Without a ":" after the letters, nothing is removed. For example, "example.com/a" is then
    // checked whole as a path.
    if (i < rest.size() && rest[i] == ':') rest.remove_prefix(i + 1);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // The authority ends at the first "/"; the query and fragment were already cut off, so "//h?x"
    // leaves the authority "h".
    const std::size_t capat = rest.find('/');
    std::string_view autoritate = rest.substr(0, capat);
    rest = capat == std::string_view::npos ? std::string_view{} : rest.substr(capat);
    // The last "@" separates the userinfo, whose escapes are checked, from the host and port.
    if (const std::size_t at = autoritate.rfind('@'); at != std::string_view::npos) {
      if (auto r = escape(autoritate.substr(0, at)); !r.ok()) return r;
      autoritate.remove_prefix(at + 1);
    }
    std::string_view gazda = autoritate, port;
    // A bracketed host may be followed only by ":port"; "[::1]x" is rejected.
    if (autoritate.starts_with('[')) {
      const std::size_t inchis = autoritate.find(']');
      if (inchis == std::string_view::npos)
        return Eroare{"adresă invalidă: lipsește \"]\" din gazdă"};
      gazda = autoritate.substr(0, inchis + 1);
      const std::string_view dupa = autoritate.substr(inchis + 1);
      if (!dupa.empty()) {
        if (dupa[0] != ':') {
          return Eroare{"adresă invalidă: port nepermis \"" + std::string(dupa) + "\""};
        }
        port = dupa.substr(1);
      }
    } else if (const std::size_t doua = autoritate.rfind(':'); doua != std::string_view::npos) {
      gazda = autoritate.substr(0, doua);
      port = autoritate.substr(doua + 1);
    }
    for (const char c : gazda) {
      if (!caracterGazda(c)) {
        return Eroare{"adresă invalidă: caracter nepermis \"" + std::string(1, c) +
                      "\" în numele gazdei"};
      }
    }
    if (auto r = escape(gazda); !r.ok()) return r;
    // An empty port, as in "h:", passes this check.
    if (!std::all_of(port.begin(), port.end(), esteCifraAscii)) {
      return Eroare{"adresă invalidă: port nepermis \":" + std::string(port) + "\""};
    }
  }
  return escape(rest);
}

std::string codificaAdresa(std::string_view adresa) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // The authority runs from "//" to the first "/", "?" or "#".
  std::size_t inceput = 0;
  const std::size_t schema = adresa.find("://");
  if (schema != std::string_view::npos && adresa.find_first_of("/?#") > schema) {
    inceput = schema + 3;
  } else if (adresa.starts_with("//")) {
    inceput = 2;
  }
  // The kept prefix extends to the end of the authority, or to the end of the address when nothing
  // follows it.
  if (inceput > 0) inceput = std::min(adresa.find_first_of("/?#", inceput), adresa.size());

  std::string rez(adresa.substr(0, inceput));
  for (const char c : adresa.substr(inceput)) {
    const auto u = static_cast<unsigned char>(c);
    // "%" is not in the set, so "a%20b" stays as is while "a b" becomes "a%20b".
    if (u <= 0x20 || u >= 0x7F ||
        std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos) {
      rez += '%';
      rez += hex[u >> 4];
      rez += hex[u & 15];
    } else {
      rez += c;
    }
  }
  return rez;
}
