// Reading stored time texts: no crash on any bytes, and every text that reads back is written
// again in the stored form, which reads back as the same instant, offset and zone name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "timp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
  const std::string_view text(reinterpret_cast<const char*>(date), marime);
  auto t = citesteTimp(text);
  if (!t.ok()) return 0;
  if (t->monoton) std::abort();
  const std::string scris = textTimp(*t);
  auto iar = citesteTimp(scris);
  if (!iar.ok() || !(*iar == *t) || iar->zona != t->zona) std::abort();
  if (textTimp(*iar) != scris) std::abort();
  (void)rfc3339(*t);
  return 0;
}
