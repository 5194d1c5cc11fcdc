// The decoder of streamed chunks and stored tool-call traces on arbitrary bytes: never throws
// or crashes, re-encodes whatever it accepted as valid JSON, and a stored "ruleaza_ssh" trace
// never keeps a non-empty password.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, std::size_t marime) {
  std::string_view text(reinterpret_cast<const char*>(date), marime);

  BucataCitita b = citesteBucata(text);
  if (b.valida) {
    if (b.usage.has_value() != b.bucata.Usage.has_value()) std::abort();
    for (const auto& alegere : b.bucata.Choices) {
      for (apelAPI a : alegere.Delta.ToolCalls) {
        if (citesteJson(jsonText(inJson(a))).is_discarded()) std::abort();
        a.Function.Name = "ruleaza_ssh";
        auto stocat = citesteApeluri(urmaApeluri({a}));
        if (!stocat || stocat->size() != 1) std::abort();
        Json arg = citesteJson((*stocat)[0].Function.Arguments);
        if (arg.is_discarded()) std::abort();
        Json original = citesteJson(a.Function.Arguments);
        if (!original.is_discarded() && original.is_object() && original.contains("parola") &&
            original["parola"] != Json("")) {
          if (!arg.is_object() || arg["parola"] != Json(std::string(mascaParola))) std::abort();
        }
      }
      msgAPI m;
      m.Role = "assistant";
      m.Content = alegere.Delta.Content;
      m.ToolCalls = alegere.Delta.ToolCalls;
      if (citesteJson(jsonText(inJson(m))).is_discarded()) std::abort();
    }
  }

  // The same bytes as a stored trace.
  if (auto apeluri = citesteApeluri(text)) {
    if (!apeluri->empty() && !citesteApeluri(urmaApeluri(*apeluri))) std::abort();
  }
  return 0;
}
