// Decoding of streamed chunks: simdjson's On-Demand parser walks only the members the step uses,
// strings are unescaped here so that a lone surrogate escape or a malformed escape costs only
// itself, and the surrogate halves that a server split over two chunks are joined again.
#include <simdjson.h>

#include <cstring>

#include "chat.h"

namespace {

namespace od = simdjson::ondemand;

constexpr std::string_view inlocuitor = "\xEF\xBF\xBD";  // U+FFFD

int cifraHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of "XXXX" at `poz`, or -1 when fewer than four hex digits stand there.
int unitate(std::string_view s, std::size_t poz) {
  if (poz + 4 > s.size()) return -1;
  int u = 0;
  for (std::size_t i = poz; i < poz + 4; ++i) {
    const int c = cifraHex(s[i]);
    if (c < 0) return -1;
    u = u * 16 + c;
  }
  return u;
}

bool jumatateSus(uint32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool jumatateJos(uint32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// The code point in UTF-8; a surrogate in its three-byte form.

// The inside of a JSON string (between its quotes) unescaped into `tinta`. A lone surrogate
// escape keeps its three-byte form when `jumatati` is set and becomes U+FFFD otherwise; a
// malformed escape becomes U+FFFD. The parser has already checked that the bytes are UTF-8.
void decodeazaSir(std::string_view brut, bool jumatati, std::string& tinta) {
  tinta.clear();
  std::size_t i = 0;
  while (true) {
    const std::size_t bara = brut.find('\\', i);
    if (bara == std::string_view::npos) {
      tinta.append(brut.substr(i));
      return;
    }
    tinta.append(brut.substr(i, bara - i));
    i = bara + 1;
    if (i >= brut.size()) {
      tinta.append(inlocuitor);
      return;
    }
    const char c = brut[i];
    const char* simplu = nullptr;
    switch (c) {
      case '"':
        simplu = "\"";
        break;
      case '\\':
        simplu = "\\";
        break;
      case '/':
        simplu = "/";
        break;
      case 'b':
        simplu = "\b";
        break;
      case 'f':
        simplu = "\f";
        break;
      case 'n':
        simplu = "\n";
        break;
      case 'r':
        simplu = "\r";
        break;
      case 't':
        simplu = "\t";
        break;
      default:
        break;
    }
    if (simplu != nullptr) {
      tinta += *simplu;
      ++i;
      continue;
    }
    if (c != 'u') {
      // The escaped byte belongs to the broken escape when it is a whole character.
      if (static_cast<unsigned char>(c) < 0x80) ++i;
      tinta.append(inlocuitor);
      continue;
    }
    const int u = unitate(brut, i + 1);
    if (u < 0) {
      ++i;
      for (int k = 0; k < 3 && i < brut.size() && cifraHex(brut[i]) >= 0; ++k) ++i;
      tinta.append(inlocuitor);
      continue;
    }
    i += 5;
    const auto cod = static_cast<uint32_t>(u);
    if (jumatateSus(cod) && i + 1 < brut.size() && brut[i] == '\\' && brut[i + 1] == 'u') {
      const int jos = unitate(brut, i + 2);
      if (jos >= 0 && jumatateJos(static_cast<uint32_t>(jos))) {
        adaugaUtf8(tinta, 0x10000 + ((cod - 0xD800) << 10) + (static_cast<uint32_t>(jos) - 0xDC00));
        i += 6;
        continue;
      }
    }
    if ((jumatateSus(cod) || jumatateJos(cod)) && !jumatati) {
      tinta.append(inlocuitor);
    } else {
      adaugaUtf8(tinta, cod);
    }
  }
}

// A string member: null reads as "", any other type than a string makes the record invalid.
bool sir(od::value v, bool jumatati, std::string& tinta) {
  od::json_type tip;
  if (v.type().get(tip) != simdjson::SUCCESS) return false;
  if (tip == od::json_type::null) {
    tinta.clear();
    return true;
  }
  if (tip != od::json_type::string) return false;
  std::string_view jeton = v.raw_json_token();
  // The token runs to the next one: white space may follow the closing quote.
  while (!jeton.empty() && (jeton.back() == ' ' || jeton.back() == '\t' || jeton.back() == '\n' ||
                            jeton.back() == '\r')) {
    jeton.remove_suffix(1);
  }
  if (jeton.size() < 2 || jeton.front() != '"' || jeton.back() != '"') return false;
  decodeazaSir(jeton.substr(1, jeton.size() - 2), jumatati, tinta);
  return true;
}

// An integer member: null reads as 0; a fraction, an exponent or any other type is invalid.
bool intreg(od::value v, int64_t& tinta) {
  od::json_type tip;
  if (v.type().get(tip) != simdjson::SUCCESS) return false;
  if (tip == od::json_type::null) {
    tinta = 0;
    return true;
  }
  if (tip != od::json_type::number) return false;
  return v.get_int64().get(tinta) == simdjson::SUCCESS;
}

// null, or an object whose members go to `membru(key, value)` one by one; a later member of the
// same name replaces an earlier one. False when the value is neither or the walk fails.
template <typename F>
bool obiect(od::value v, bool& nul, F&& membru) {
  od::json_type tip;
  if (v.type().get(tip) != simdjson::SUCCESS) return false;
  nul = tip == od::json_type::null;
  if (nul) return true;
  od::object o;
  if (tip != od::json_type::object || v.get_object().get(o) != simdjson::SUCCESS) return false;
  for (auto camp : o) {
    od::field f;
    if (std::move(camp).get(f) != simdjson::SUCCESS) return false;
    membru(f.key(), f.value());
  }
  return true;
}

// null, or an array whose elements go to `element(value)`; false as soon as one of them does not
// read or the walk fails.
template <typename F>
bool lista(od::value v, F&& element) {
  od::json_type tip;
  if (v.type().get(tip) != simdjson::SUCCESS) return false;
  if (tip == od::json_type::null) return true;
  od::array a;
  if (tip != od::json_type::array || v.get_array().get(a) != simdjson::SUCCESS) return false;
  for (auto e : a) {
    od::value x;
    if (std::move(e).get(x) != simdjson::SUCCESS || !element(x)) return false;
  }
  return true;
}

bool citesteFunctie(od::value v, FunctieApel& f) {
  bool nul = false, nume = true, argumente = true;
  const bool ok = obiect(v, nul, [&](od::raw_json_string k, od::value x) {
    if (k == "name") {
      nume = sir(x, false, f.Name);
    } else if (k == "arguments") {
      argumente = sir(x, true, f.Arguments);
    }
  });
  if (nul) f = {};
  return ok && nume && argumente;
}

bool citesteApel(od::value v, apelAPI& a) {
  bool nul = false, id = true, tip = true, index = true, functie = true;
  const bool ok = obiect(v, nul, [&](od::raw_json_string k, od::value x) {
    if (k == "id") {
      id = sir(x, false, a.ID);
    } else if (k == "type") {
      tip = sir(x, false, a.Type);
    } else if (k == "index") {
      index = intreg(x, a.Index);
    } else if (k == "function") {
      a.Function = {};
      functie = citesteFunctie(x, a.Function);
    }
  });
  return ok && id && tip && index && functie;
}

bool citesteDelta(od::value v, deltaAPI& d) {
  bool nul = false, continut = true, gandire = true, apeluri = true;
  const bool ok = obiect(v, nul, [&](od::raw_json_string k, od::value x) {
    if (k == "content") {
      continut = sir(x, true, d.Content);
    } else if (k == "reasoning_content") {
      gandire = sir(x, true, d.Reasoning);
    } else if (k == "tool_calls") {
      d.ToolCalls.clear();
      apeluri = lista(x, [&](od::value e) {
        apelAPI a;
        if (!citesteApel(e, a)) return false;
        d.ToolCalls.push_back(std::move(a));
        return true;
      });
    }
  });
  return ok && continut && gandire && apeluri;
}

bool citesteAlegere(od::value v, alegereAPI& a) {
  bool nul = false, motiv = true, delta = true;
  const bool ok = obiect(v, nul, [&](od::raw_json_string k, od::value x) {
    if (k == "finish_reason") {
      motiv = sir(x, false, a.FinishReason);
    } else if (k == "delta") {
      a.Delta = {};
      delta = citesteDelta(x, a.Delta);
    }
  });
  return ok && motiv && delta;
}

// The usage object; `u` stays empty for null.
bool citesteUsage(od::value v, std::optional<usageAPI>& u) {
  usageAPI valoare;
  bool nul = false, prompt = true, completare = true;
  const bool ok = obiect(v, nul, [&](od::raw_json_string k, od::value x) {
    if (k == "prompt_tokens") {
      prompt = intreg(x, valoare.PromptTokens);
    } else if (k == "completion_tokens") {
      completare = intreg(x, valoare.CompletionTokens);
    }
  });
  u.reset();
  if (!ok || !prompt || !completare) return false;
  if (!nul) u = valoare;
  return true;
}

// The JSON text of the value that begins `rest` (an object or an array the parser has accepted
// so far): up to its closing bracket, or all of `rest` when there is none.
std::string_view textCompus(std::string_view rest) {
  int adancime = 0;
  bool inSir = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (inSir) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inSir = false;
      }
    } else if (c == '"') {
      inSir = true;
    } else if (c == '{' || c == '[') {
      ++adancime;
    } else if ((c == '}' || c == ']') && --adancime == 0) {
      return rest.substr(0, i + 1);
    }
  }
  return rest;
}

// The text of an "error" member: its "message" when it is an object with a string one, the
// string itself, or its JSON text.
bool citesteEroare(od::value v, std::string_view pana, std::string& text) {
  od::json_type tip;
  if (v.type().get(tip) != simdjson::SUCCESS) return false;
  if (tip == od::json_type::string) return sir(v, false, text);
  std::string_view jeton = v.raw_json_token();
  if (tip == od::json_type::object || tip == od::json_type::array) {
    const char* inceput = jeton.data();
    jeton = textCompus(std::string_view(inceput, static_cast<std::size_t>(pana.end() - inceput)));
  }
  while (!jeton.empty() && (jeton.back() == ' ' || jeton.back() == '\t' || jeton.back() == '\n' ||
                            jeton.back() == '\r')) {
    jeton.remove_suffix(1);
  }
  text.assign(jeton);
  if (tip != od::json_type::object) return true;
  bool nul = false, areMesaj = false;
  std::string mesaj;
  const bool ok = obiect(v, nul, [&](od::raw_json_string k, od::value x) {
    if (k == "message") areMesaj = sir(x, false, mesaj);
  });
  if (ok && areMesaj) text = std::move(mesaj);
  return ok;
}

}  // namespace

struct DecodorBucati::Stare {
  od::parser parser;
  std::string tampon;  // the payload followed by the padding the parser reads past its end
};

DecodorBucati::DecodorBucati() : s_(std::make_unique<Stare>()) {}
DecodorBucati::~DecodorBucati() = default;

BucataCitita DecodorBucati::citeste(std::string_view payload) {
  BucataCitita rez;
  std::string& tampon = s_->tampon;
  const std::size_t necesar = payload.size() + simdjson::SIMDJSON_PADDING;
  if (tampon.size() < necesar) tampon.resize(std::max(necesar, 2 * tampon.size()));
  std::memcpy(tampon.data(), payload.data(), payload.size());
  std::memset(tampon.data() + payload.size(), ' ', simdjson::SIMDJSON_PADDING);
  const std::string_view text(tampon.data(), payload.size());

  od::document doc;
  if (s_->parser.iterate(tampon.data(), payload.size(), tampon.size()).get(doc) !=
      simdjson::SUCCESS) {
    return rez;
  }
  od::object radacina;
  if (doc.get_object().get(radacina) != simdjson::SUCCESS) return rez;

  // Every member is read where it stands and checked at the end: the usage counts even when a
  // member before or after it has the wrong form.
  bool structura = true, usage = true, alegeri = true, areAlegeri = false, areEroare = false,
       eroare = true;
  std::string textEroare;
  for (auto camp : radacina) {
    od::field f;
    if (std::move(camp).get(f) != simdjson::SUCCESS) {
      structura = false;
      break;
    }
    const od::raw_json_string k = f.key();
    if (k == "usage") {
      usage = citesteUsage(f.value(), rez.usage);
    } else if (k == "choices") {
      rez.bucata.Choices.clear();
      od::json_type tip;
      areAlegeri = f.value().type().get(tip) == simdjson::SUCCESS && tip != od::json_type::null;
      alegeri = lista(f.value(), [&](od::value e) {
        alegereAPI a;
        if (!citesteAlegere(e, a)) return false;
        rez.bucata.Choices.push_back(std::move(a));
        return true;
      });
    } else if (k == "error") {
      areEroare = true;
      eroare = citesteEroare(f.value(), text, textEroare);
    }
  }
  // Nothing may follow the object; past the last token the location is out of bounds.
  const char* dupa = nullptr;
  structura = structura && doc.current_location().get(dupa) != simdjson::SUCCESS;
  if (!usage) rez.usage.reset();
  if (!structura) return rez;
  if (areEroare && !areAlegeri && eroare) rez.eroare = std::move(textEroare);
  if (!usage || !alegeri) return rez;
  rez.bucata.Usage = rez.usage;
  rez.valida = true;
  return rez;
}

BucataCitita citesteBucata(std::string_view payload) {
  DecodorBucati d;
  return d.citeste(payload);
}

namespace {

// A surrogate half in its three-byte form at `poz`: ED A0..BF 80..BF.
bool esteJumatate(std::string_view s, std::size_t poz) {
  return poz + 3 <= s.size() && static_cast<unsigned char>(s[poz]) == 0xED &&
         (static_cast<unsigned char>(s[poz + 1]) & 0xE0) == 0xA0 &&
         (static_cast<unsigned char>(s[poz + 2]) & 0xC0) == 0x80;
}

uint32_t valoareJumatate(std::string_view s, std::size_t poz) {
  return 0xD000 | ((static_cast<uint32_t>(s[poz + 1]) & 0x3F) << 6) |
         (static_cast<uint32_t>(s[poz + 2]) & 0x3F);
}

std::size_t urmatoareaJumatate(std::string_view s, std::size_t de) {
  for (std::size_t p = s.find('\xED', de); p != std::string_view::npos; p = s.find('\xED', p + 1)) {
    if (esteJumatate(s, p)) return p;
  }
  return std::string_view::npos;
}

}  // namespace

std::string reparaSurogate(std::string_view text) {
  std::size_t p = urmatoareaJumatate(text, 0);
  if (p == std::string_view::npos) return std::string(text);
  std::string rez;
  rez.reserve(text.size() + 3);
  std::size_t i = 0;
  for (; p != std::string_view::npos; p = urmatoareaJumatate(text, i)) {
    rez.append(text.substr(i, p - i));
    const uint32_t u = valoareJumatate(text, p);
    if (jumatateSus(u) && esteJumatate(text, p + 3) && jumatateJos(valoareJumatate(text, p + 3))) {
      adaugaUtf8(rez, 0x10000 + ((u - 0xD800) << 10) + (valoareJumatate(text, p + 3) - 0xDC00));
      i = p + 6;
    } else {
      rez.append(inlocuitor);
      i = p + 3;
    }
  }
  rez.append(text.substr(i));
  return rez;
}

std::string unireSurogate::uneste(std::string_view bucata) {
  std::string tot;
  std::string_view s = dupaRest(rest, bucata, tot);
  if (s.size() >= 3 && esteJumatate(s, s.size() - 3) &&
      jumatateSus(valoareJumatate(s, s.size() - 3))) {
    rest.assign(s.substr(s.size() - 3));
    s.remove_suffix(3);
  }
  return reparaSurogate(s);
}

std::string unireSurogate::termina() {
  if (rest.empty()) return {};
  rest.clear();
  return std::string(inlocuitor);
}
