/*
 * Wraps a tool call's argument text as a JSON object and reads string values from it, refuses
 * arguments holding U+0000, and hides the "parola" argument. argumenteMascate parses through
 * Argumente and then masks, so text that is not an object yields an empty object.
 */
#include "unelte_argumente.h"

#include "unelte.h"

Argumente::Argumente(std::string_view text) : obiect_(citesteJson(text)) {
  if (obiect_.is_discarded() || !obiect_.is_object()) obiect_ = Json::object();
}

std::string Argumente::operator[](const std::string& cheie) const {
  const auto gasit = obiect_.find(cheie);
  if (gasit == obiect_.end() || !gasit->is_string()) return "";
  return gasit->get<std::string>();
}

std::string Argumente::refuzNul() const {
  for (const auto& [cheie, valoare] : obiect_.items()) {
    if (valoare.is_string() &&
        valoare.get_ref<const std::string&>().find('\0') != std::string::npos) {
      return "eroare: argumentul \"" + cheie +
             "\" conține caracterul nul (U+0000); nimic nu a fost scris sau rulat";
    }
  }
  return "";
}

bool mascheazaParola(std::string_view unealta, Json& argumente) {
  // False means nothing was hidden: the tool takes no password, the arguments are not an object,
  // or "parola" is missing or an empty string.
  if (!areParola(unealta) || !argumente.is_object()) return false;
  // Any non-empty value is hidden, whatever its type: the user never sees a secret.
  const auto parola = argumente.find("parola");
  if (parola == argumente.end() ||
      (parola->is_string() && parola->get_ref<const std::string&>().empty())) {
    return false;
  }
  *parola = std::string(mascaParola);
  return true;
}

Json argumenteMascate(const std::string& unealta, const std::string& argumente) {
  Json obiect = Argumente(argumente).obiect();
  (void)mascheazaParola(unealta, obiect);
  return obiect;
}
