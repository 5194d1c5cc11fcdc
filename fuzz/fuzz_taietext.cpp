// Cutting arbitrary bytes into fragments: no crash, and the fragments put back together are the
// text with one "\n" added (a blank last fragment may be dropped), each fragment whole lines that
// stay within the size bound unless a single line is longer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cunostinte.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
  const std::string_view text(reinterpret_cast<const char*>(date), marime);
  const auto fragmente = taieText(text);
  if (doarSpatii(text)) {
    if (!fragmente.empty()) std::abort();
    return 0;
  }
  std::string impreuna;
  for (const auto& f : fragmente) {
    if (f.empty() || f.back() != '\n') std::abort();
    const bool oLinie = f.find('\n') == f.size() - 1;
    if (f.size() > kMaxFragment + 1 && !oLinie) std::abort();
    impreuna += f;
  }
  const std::string intreg = std::string(text) + "\n";
  if (!intreg.starts_with(impreuna)) std::abort();
  if (impreuna.size() != intreg.size() &&
      !doarSpatii(std::string_view(intreg).substr(impreuna.size()))) {
    std::abort();
  }
  return 0;
}
