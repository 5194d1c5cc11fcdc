#pragma once
// Reading a tool call's arguments the way every tool does: the JSON text as an object, where a
// key counts only when its value is a string.
#include <string>
#include <string_view>

#include "platforma/text.h"

class Argumente {
 public:
  // Anything but a JSON object (invalid text, an array, a number) reads as no keys at all.
  explicit Argumente(std::string_view text);
  // The key's string value; "" when missing or not a string.
  std::string operator[](const std::string& cheie) const;
  // The refusal of arguments that hold U+0000, for every tool: the system reads a path or a
  // command only up to that byte, so what ran would differ from what was shown and checked.
  // "eroare: …" naming the first such key; "" when no string value holds one.
  std::string refuzNul() const;
  // The parsed object (empty when the text was not an object).
  const Json& obiect() const { return obiect_; }

 private:
  Json obiect_;
};
