// Outside HTML and links: the tag and entity reduction, result links, the page text extraction
// and the address check must take any bytes without crashing, and keep their size bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "retea.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
  const std::string_view intrare(reinterpret_cast<const char*>(date), marime);

  // Tags and entities only ever shrink the text.
  if (faraTaguri(intrare).size() > intrare.size()) std::abort();

  // A link decodes to at most its own length, or comes back whole.
  if (curataLink(intrare).size() > intrare.size()) std::abort();

  // The page text is bounded by the cut and its mark.
  const std::string text = textPagina(std::string(intrare));
  if (text.size() > 40000 + std::string_view("\n…(taiat)").size()) std::abort();

  (void)valideazaAdresa(intrare);
  return 0;
}
