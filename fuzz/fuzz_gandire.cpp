// The thinking filter on arbitrary text cut into arbitrary pieces: the visible output (with a
// tail held back outside a section released at the end, as the step does) never depends on the
// cut, equals a whole-text reference, and the held-back tail stays within one tag's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chat.h"

namespace {

// The visible text of a whole answer, removed sections and all, in one pass.
std::string referinta(std::string_view s) {
  std::string iesire;
  bool inauntru = false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!inauntru) {
      auto p = s.find("<think>", i);
      if (p == std::string_view::npos) {
        iesire.append(s.substr(i));
        break;
      }
      iesire.append(s.substr(i, p - i));
      i = p + 7;
      inauntru = true;
    } else {
      auto p = s.find("</think>", i);
      if (p == std::string_view::npos) break;
      i = p + 8;
      inauntru = false;
    }
  }
  return iesire;
}

std::string ruleaza(const std::vector<std::string_view>& bucati) {
  filtruGandire f;
  std::string iesire;
  for (auto b : bucati) {
    iesire += f.filtreaza(b);
    if (f.rest.size() > (f.inauntru ? 7u : 6u)) std::abort();
  }
  if (!f.inauntru) iesire += f.rest;
  return iesire;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, std::size_t marime) {
  if (marime == 0) return 0;
  // The first byte says how many cut lengths follow; the rest is the text.
  std::size_t nrTaieturi = date[0] % 16;
  if (marime < 1 + nrTaieturi) return 0;
  std::vector<std::size_t> lungimi(date + 1, date + 1 + nrTaieturi);
  std::string_view text(reinterpret_cast<const char*>(date) + 1 + nrTaieturi,
                        marime - 1 - nrTaieturi);

  std::vector<std::string_view> bucati;
  std::size_t poz = 0;
  for (std::size_t l : lungimi) {
    l %= 24;
    if (poz + l > text.size()) break;
    bucati.push_back(text.substr(poz, l));
    poz += l;
  }
  bucati.push_back(text.substr(poz));

  const std::string asteptat = referinta(text);
  if (ruleaza({text}) != asteptat) std::abort();
  if (ruleaza(bucati) != asteptat) std::abort();
  return 0;
}
