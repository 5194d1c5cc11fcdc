// The MCP client's small rules: the command-line splitter, the tool names the model sees and the
// text of a tool result.
#include <algorithm>

#include "mcp.h"

namespace {

bool esteSpatiuComanda(char c) {
  // Also the white space that octetiBase64 skips.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool caracterPermis(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Every character outside [A-Za-z0-9_-] as one "_" (a multi-byte character gives one).
std::string curataNume(std::string_view text) {
  std::string r;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes (10xxxxxx) are skipped and the lead byte becomes the single "_", so
    // "é" gives one "_".
    if ((c & 0xC0) == 0x80) continue;  // the rest of a multi-byte character
    r += caracterPermis(c) ? static_cast<char>(c) : '_';
  }
  return r;
}

// The longest tool name numeUnealtaMCP produces, suffix included.
constexpr std::size_t lungimeNume = 64;

// The decoded size of base64 text (padding and white space left out).
uint64_t octetiBase64(std::string_view date) {
  uint64_t semne = 0;
  for (char c : date)
    if (c != '=' && !esteSpatiuComanda(c)) ++semne;
  // Four base64 signs decode to three bytes. For example, eight characters ending in "==" leave 6
  // signs, giving 6*3/4 = 4 bytes.
  return semne * 3 / 4;
}

std::string textSir(const Json& o, const char* cheie) {
  auto it = o.find(cheie);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// One content item as text; nothing for an item of an unknown kind.
std::optional<std::string> textElement(const Json& e) {
  if (!e.is_object()) return std::nullopt;
  const std::string tip = textSir(e, "type");
  if (tip == "text") return textSir(e, "text");
  // The media itself is never passed on, only its type and approximate size.
  if (tip == "image" || tip == "audio") {
    const std::string mime = textSir(e, "mimeType");
    const std::string marime = numarCuPuncte(octetiBase64(textSir(e, "data"))) + " octeți";
    if (tip == "image") return "[imagine " + mime + ", " + marime + ", omisă]";
    return "[sunet " + mime + ", " + marime + ", omis]";
  }
  if (tip == "resource_link") {
    const std::string nume = textSir(e, "name");
    const std::string uri = textSir(e, "uri");
    // Without a name only the uri is shown; with one, "name (uri)".
    return nume.empty() ? uri : nume + " (" + uri + ")";
  }
  if (tip == "resource") {
    auto r = e.find("resource");
    if (r == e.end() || !r->is_object()) return std::nullopt;
    // A "text" member wins even if it is not a string, in which case textSir yields "".
    if (r->contains("text")) return textSir(*r, "text");
    const std::string mime = textSir(*r, "mimeType");
    return "[resursă " + textSir(*r, "uri") + (mime.empty() ? "" : ", " + mime) + ", " +
           numarCuPuncte(octetiBase64(textSir(*r, "blob"))) + " octeți, omisă]";
  }
  return std::nullopt;
}

}  // namespace

bool versiuneAcceptata(std::string_view v) {
  // The current protocol constant plus two fixed older versions are accepted; an empty or other
  // string is refused.
  return v == versiuneMCP || v == "2025-06-18" || v == "2025-03-26";
}

// Shell-like splitting. White space separates words; "#" starts a comment to the end of the line
// only where no word has begun; a backslash takes the next character literally. For example, a "b
// c"'d' gives the two words a and b cd.
Rezultat<std::vector<std::string>> imparteComanda(std::string_view linie) {
  std::vector<std::string> cuvinte;
  std::string cuvant;
  bool inCuvant = false;
  std::size_t i = 0;
  while (i < linie.size()) {
    const char c = linie[i];
    if (esteSpatiuComanda(c)) {
      if (inCuvant) cuvinte.push_back(std::move(cuvant));
      cuvant.clear();
      inCuvant = false;
      ++i;
    } else if (c == '#' && !inCuvant) {
      while (i < linie.size() && linie[i] != '\n') ++i;
    } else if (c == '\\') {
      inCuvant = true;
      if (i + 1 < linie.size()) {
        if (linie[i + 1] != '\n') cuvant += linie[i + 1];  // backslash-newline joins lines
        i += 2;
      } else {
        ++i;  // a lone backslash at the end stands for nothing
      }
    } else if (c == '\'') {
      // Single quotes allow no escapes: everything up to the next quote is taken as it is.
      const auto sfarsit = linie.find('\'', i + 1);
      if (sfarsit == std::string_view::npos)
        return Eroare{"comanda are un ghilimel simplu neînchis"};
      cuvant.append(linie.substr(i + 1, sfarsit - i - 1));
      inCuvant = true;
      i = sfarsit + 1;
    } else if (c == '"') {
      ++i;
      bool inchis = false;
      while (i < linie.size()) {
        const char d = linie[i];
        if (d == '"') {
          inchis = true;
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < linie.size()) {
          const char e = linie[i + 1];
          // Inside double quotes only these four characters are escaped. Before any other
          // character the backslash is kept, so \n stays as two characters.
          if (e == '"' || e == '\\' || e == '$' || e == '`') {
            cuvant += e;
            i += 2;
            continue;
          }
          if (e == '\n') {
            i += 2;
            continue;
          }
        }
        cuvant += d;
        ++i;
      }
      if (!inchis) return Eroare{"comanda are ghilimele duble neînchise"};
      // Set even for "" so that an empty quoted string still yields an empty word.
      inCuvant = true;
    } else {
      cuvant += c;
      inCuvant = true;
      ++i;
    }
  }
  if (inCuvant) cuvinte.push_back(std::move(cuvant));
  // A line of only white space or comments is refused.
  if (cuvinte.empty()) return Eroare{"comanda este goală"};
  return cuvinte;
}

std::string numeUnealtaMCP(std::string_view server, std::string_view unealta,
                           std::set<std::string>& folosite) {
  // For example, server "my srv" and tool "x" give "mcp__my_srv__x". On a clash, _2, _3 and so on
  // are tried, with the base cut so that the total stays within 64 characters.
  const std::string baza = std::string("mcp__") + curataNume(server) + "__" + curataNume(unealta);
  std::string nume = baza.substr(0, std::min(baza.size(), lungimeNume));
  for (int n = 2; folosite.contains(nume); ++n) {
    const std::string sufix = "_" + std::to_string(n);
    nume = baza.substr(0, std::min(baza.size(), lungimeNume - sufix.size())) + sufix;
  }
  // The caller's set is updated, so later names stay distinct from this one.
  folosite.insert(nume);
  return nume;
}

std::string numarCuPuncte(uint64_t n) {
  std::string cifre = std::to_string(n);
  std::string r;
  for (std::size_t i = 0; i < cifre.size(); ++i) {
    // A dot before every group of three digits counted from the right: 1234567 gives "1.234.567".
    if (i > 0 && (cifre.size() - i) % 3 == 0) r += '.';
    r += cifre[i];
  }
  return r;
}

std::string textRezultatMCP(const Json& rezultat) {
  if (!rezultat.is_object()) return "eroare: răspuns fără rezultat de la server";
  std::vector<std::string> parti;
  bool areText = false;
  if (auto c = rezultat.find("content"); c != rezultat.end() && c->is_array()) {
    for (const auto& e : *c) {
      if (auto t = textElement(e)) {
        parti.push_back(std::move(*t));
        areText = true;
      }
    }
  }
  // structuredContent is used only when no content item produced text.
  if (!areText)
    if (auto s = rezultat.find("structuredContent"); s != rezultat.end() && !s->is_null())
      parti.push_back(jsonText(*s));
  std::string text;
  for (std::size_t i = 0; i < parti.size(); ++i) {
    if (i > 0) text += '\n';
    text += parti[i];
  }
  auto eroare = rezultat.find("isError");
  // A true isError marks the joined text with an "eroare: " prefix.
  if (eroare != rezultat.end() && eroare->is_boolean() && eroare->get<bool>())
    return "eroare: " + text;
  return text;
}
