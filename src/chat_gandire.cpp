// The thinking filter: drops "<think>…</think>" sections from content that arrives in pieces.
#include "chat.h"

namespace {

constexpr std::string_view tagDeschis = "<think>";
constexpr std::string_view tagInchis = "</think>";

// The length of the longest ending of `s`, at most tag.size() - 1 bytes, that equals as many
// leading bytes of `tag`: the part that may still grow into the tag with the next piece.
std::size_t inceputDeTag(std::string_view s, std::string_view tag) {
  std::size_t n = std::min(s.size(), tag.size() - 1);
  for (; n > 0; --n) {
    if (s.substr(s.size() - n) == tag.substr(0, n)) return n;
  }
  return 0;
}

}  // namespace

std::string filtruGandire::filtreaza(std::string_view bucata) {
  std::string tot;
  std::string_view s = dupaRest(rest, bucata, tot);
  std::string iesire;
  while (!s.empty()) {
    if (inauntru) {
      auto poz = s.find(tagInchis);
      if (poz == std::string_view::npos) {
        std::size_t n = inceputDeTag(s, tagInchis);
        rest.assign(s.substr(s.size() - n));
        return iesire;
      }
      s.remove_prefix(poz + tagInchis.size());
      inauntru = false;
    } else {
      auto poz = s.find(tagDeschis);
      if (poz == std::string_view::npos) {
        std::size_t n = inceputDeTag(s, tagDeschis);
        iesire.append(s.substr(0, s.size() - n));
        rest.assign(s.substr(s.size() - n));
        return iesire;
      }
      iesire.append(s.substr(0, poz));
      s.remove_prefix(poz + tagDeschis.size());
      inauntru = true;
    }
  }
  return iesire;
}
