// JSON forms of the wire records and the reading of a stored tool-call trace.
#include "chat.h"

namespace {

// A string member: absent or null reads as "", any other type makes the record invalid.
bool sir(const Json& obiect, const char* cheie, std::string& tinta) {
  // Absent or null leaves `tinta` as it was rather than clearing it, so it reads as "" only when
  // the caller passes a fresh record, as citesteApel's callers do.
  auto it = obiect.find(cheie);
  if (it == obiect.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  tinta = it->get<std::string>();
  return true;
}

// An integer member: absent or null reads as 0.
bool intreg(const Json& obiect, const char* cheie, int64_t& tinta) {
  auto it = obiect.find(cheie);
  if (it == obiect.end() || it->is_null()) return true;
  // A number with a fraction or exponent, such as 3.0, is not an integer here and makes the record
  // invalid.
  if (!it->is_number_integer()) return false;
  tinta = it->get<int64_t>();
  return true;
}

bool citesteApel(const Json& j, apelAPI& a) {
  // A null call is valid and leaves `a` default, so citesteListaApeluri still appends an empty
  // call for it.
  if (j.is_null()) return true;
  if (!j.is_object()) return false;
  // The checks stop at the first bad member, and fields read before it stay written in `a`.
  if (!sir(j, "id", a.ID) || !sir(j, "type", a.Type) || !intreg(j, "index", a.Index)) return false;
  auto f = j.find("function");
  if (f == j.end() || f->is_null()) return true;
  if (!f->is_object()) return false;
  return sir(*f, "name", a.Function.Name) && sir(*f, "arguments", a.Function.Arguments);
}

bool citesteListaApeluri(const Json& j, std::vector<apelAPI>& lista) {
  if (j.is_null()) return true;
  if (!j.is_array()) return false;
  for (const auto& element : j) {
    apelAPI a;
    if (!citesteApel(element, a)) return false;
    lista.push_back(std::move(a));
  }
  return true;
}

}  // namespace

Json inJson(const apelAPI& a) {
  Json j;
  j["id"] = a.ID;
  j["type"] = a.Type;
  // An index of 0 is left out; intreg reads an absent index back as 0, so the value survives a
  // round trip.
  if (a.Index != 0) j["index"] = a.Index;
  j["function"] = Json{{"name", a.Function.Name}, {"arguments", a.Function.Arguments}};
  return j;
}

Json inJson(const msgAPI& m) {
  Json j;
  j["role"] = m.Role;
  j["content"] = m.Content;
  if (!m.ToolCalls.empty()) {
    Json lista = Json::array();
    for (const auto& a : m.ToolCalls) lista.push_back(inJson(a));
    j["tool_calls"] = std::move(lista);
  }
  if (!m.ToolCallID.empty()) j["tool_call_id"] = m.ToolCallID;
  return j;
}

Json inJson(const DefUnealta& d) {
  // Parameters are stored as JSON text; text that does not parse is sent as an empty object rather
  // than failing the request.
  Json parametri = citesteJson(d.Function.Parameters);
  if (parametri.is_discarded()) parametri = Json::object();
  Json functie;
  functie["name"] = d.Function.Name;
  functie["description"] = d.Function.Description;
  functie["parameters"] = std::move(parametri);
  Json j;
  j["type"] = d.Type;
  j["function"] = std::move(functie);
  return j;
}

Json inJson(const cerereAPI& c) {
  Json j;
  j["model"] = c.Model;
  Json mesaje = Json::array();
  for (const auto& m : c.Messages) mesaje.push_back(inJson(m));
  j["messages"] = std::move(mesaje);
  if (!c.Tools.empty()) {
    Json unelte = Json::array();
    for (const auto& u : c.Tools) unelte.push_back(inJson(u));
    j["tools"] = std::move(unelte);
  }
  j["stream"] = c.Stream;
  j["temperature"] = c.Temp;
  j["max_tokens"] = c.MaxTok;
  // The member is sent only when a caller filled KwArgs, as unPas does when thinking is off.
  if (!c.KwArgs.empty()) j["chat_template_kwargs"] = c.KwArgs;
  j["cache_prompt"] = c.CachePrompt;
  return j;
}

std::optional<std::vector<apelAPI>> citesteApeluri(std::string_view text) {
  Json j = citesteJson(text);
  // Unlike the inner readers, a top-level null is rejected: only an array is a trace.
  if (j.is_discarded() || !j.is_array()) return std::nullopt;
  std::vector<apelAPI> lista;
  if (!citesteListaApeluri(j, lista)) return std::nullopt;
  return lista;
}
