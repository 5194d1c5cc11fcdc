// Choosing the Office reader by the file's extension.
#include <locale.h>
#include <wctype.h>

#include "office.h"
#include "platforma/cale.h"
#include "platforma/text.h"

namespace {

// Lower case of UTF-8 text, letter by letter (".DOCX" -> ".docx", "Ă" -> "ă"); bytes that are
// not valid UTF-8 pass through unchanged.
std::string litereMici(std::string_view text) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string rezultat;
  rezultat.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      rezultat += static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
      ++i;
      continue;
    }
    const std::size_t lungime = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (!utf8 || lungime == 1 || i + lungime > text.size()) {
      rezultat += text[i++];
      continue;
    }
    char32_t cp = b & (0xFF >> (lungime + 1));
    bool bun = true;
    for (std::size_t k = 1; k < lungime; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) bun = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t mic =
        bun ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8)) : cp;
    // Only same-length mappings are taken, so the text never changes its byte layout oddly.
    const std::size_t lungimeMic = mic < 0x80 ? 1 : mic < 0x800 ? 2 : mic < 0x10000 ? 3 : 4;
    if (!bun || mic == cp || lungimeMic != lungime) {
      rezultat.append(text.substr(i, lungime));
    } else {
      adaugaUtf8(rezultat, static_cast<uint32_t>(mic));
    }
    i += lungime;
  }
  return rezultat;
}

// The last component's part from its last "." on, in lower case; backslashes count as
// separators, so Windows paths work too.
std::string extensie(const std::string& cale) {
  std::string s = cale;
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  const auto bara = s.rfind('/');
  const std::string_view ultima =
      bara == std::string::npos ? std::string_view(s) : std::string_view(s).substr(bara + 1);
  const auto punct = ultima.rfind('.');
  if (punct == std::string_view::npos) return "";
  return litereMici(ultima.substr(punct));
}

}  // namespace

std::string CitesteOffice(const std::string& cale) {
  const std::string extins = extinde(cale);
  const std::string ext = extensie(extins);
  if (ext == ".doc" || ext == ".ppt" || ext == ".xls") {
    return "Format vechi (" + ext + "), neacceptat. Salvează fișierul ca " + ext +
           "x, sau convertește-l: soffice --headless --convert-to " + ext + "x \"" + extins + "\"";
  }
  if (ext == ".xlsx" || ext == ".xlsm") return citesteXlsx(extins);
  if (ext == ".docx") return citesteDocx(extins);
  if (ext == ".pptx") return citestePptx(extins);
  return "Extensie neacceptată: " + ext + " (accept .xlsx, .docx, .pptx)";
}
