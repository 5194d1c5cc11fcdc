// The change preview on arbitrary old and new texts (split at the first zero byte): no crash,
// a bounded text, counts that match the listed lines when nothing was cut, symmetry when the two
// sides swap, and no change between a text and itself. Path cleaning rides along: it is
// idempotent and leaves no empty, "." or trailing elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platforma/cale.h"
#include "unelte.h"

namespace {

const std::string nimic = "(fără modificări față de conținutul de pe disc)";
const std::string semnTaiere = "\n…(diff taiat)";

void verificaCale(std::string_view intrare) {
  const std::string c = curataCale(intrare);
  if (curataCale(c) != c) std::abort();
  if (c.empty() || c.find("//") != std::string::npos) std::abort();
  if (c.size() > 1 && c.back() == '/') std::abort();
  if (c.find("/./") != std::string::npos || c.ends_with("/.") ||
      (c.size() > 1 && c.starts_with("./")))
    std::abort();
  if (!intrare.empty() && (intrare.front() == '/') != (c.front() == '/')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
  const std::string_view intrare(reinterpret_cast<const char*>(date), marime);
  const std::size_t zero = intrare.find('\0');
  const std::string_view vechi = intrare.substr(0, zero);
  const std::string_view nou = zero == std::string_view::npos ? "" : intrare.substr(zero + 1);

  const Diferenta d = diferenta(vechi, nou);
  if (d.adaugate < 0 || d.sterse < 0) std::abort();
  if (d.text == nimic) {
    if (d.adaugate != 0 || d.sterse != 0) std::abort();
  } else if (d.text.size() > 8000) {
    if (d.text.size() != 8000 + semnTaiere.size() || !d.text.ends_with(semnTaiere)) std::abort();
  } else {
    // Uncut: one "- " or "+ " line per counted line, removals first.
    int64_t minus = 0, plus = 0;
    std::size_t p = 0;
    while (p < d.text.size()) {
      const std::size_t sf = d.text.find('\n', p);
      if (sf == std::string::npos) std::abort();
      const std::string_view linie(d.text.data() + p, sf - p);
      if (linie.starts_with("- ")) {
        if (plus != 0) std::abort();
        ++minus;
      } else if (linie.starts_with("+ ")) {
        ++plus;
      } else {
        std::abort();
      }
      p = sf + 1;
    }
    if (minus != d.sterse || plus != d.adaugate) std::abort();
  }

  const Diferenta invers = diferenta(nou, vechi);
  if (invers.adaugate != d.sterse || invers.sterse != d.adaugate) std::abort();
  if (diferenta(vechi, vechi).text != nimic) std::abort();

  verificaCale(vechi);
  return 0;
}
