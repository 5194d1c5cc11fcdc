// A small MCP client program for the protocol's conformance suite, built from the core's client:
//   velkora-mcp-conformanta <url>        (the scenario's name in MCP_CONFORMANCE_SCENARIO)
// It connects over Streamable HTTP, lists the tools, calls each one with arguments made from its
// schema (numbers 1, 2, ...; strings "test"; booleans true), prints the results and closes the
// session. Exit status 0 when every step worked.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mcp.h"

namespace {

// Arguments for every required property, made from the property's type.
Json argumente(const Json& schema) {
  Json a = Json::object();
  auto proprietati = schema.find("properties");
  auto cerute = schema.find("required");
  if (proprietati == schema.end() || !proprietati->is_object() || cerute == schema.end() ||
      !cerute->is_array())
    return a;
  int numar = 0;
  for (const auto& nume : *cerute) {
    if (!nume.is_string() || !proprietati->contains(nume.get<std::string>())) continue;
    const Json& p = (*proprietati)[nume.get<std::string>()];
    const std::string tip = p.is_object() && p.contains("type") && p["type"].is_string()
                                ? p["type"].get<std::string>()
                                : "string";
    if (tip == "number" || tip == "integer")
      a[nume.get<std::string>()] = ++numar;
    else if (tip == "boolean")
      a[nume.get<std::string>()] = true;
    else if (tip == "object")
      a[nume.get<std::string>()] = Json::object();
    else if (tip == "array")
      a[nume.get<std::string>()] = Json::array();
    else
      a[nume.get<std::string>()] = "test";
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "folosire: %s <url>\n", argv[0]);
    return 2;
  }
  const char* scenariu = std::getenv("MCP_CONFORMANCE_SCENARIO");
  std::fprintf(stderr, "scenariu: %s\n", scenariu != nullptr ? scenariu : "(niciunul)");
  ClientMCP client(transportHTTP(argv[argc - 1]));
  if (auto r = client.Initializeaza(); !r.ok()) {
    std::fprintf(stderr, "inițializare: %s\n", r.eroare().c_str());
    return 1;
  }
  std::printf("versiune: %s\n", client.Versiune().c_str());
  auto unelte = client.Unelte();
  if (!unelte.ok()) {
    std::fprintf(stderr, "%s\n", unelte.eroare().c_str());
    return 1;
  }
  int cod = 0;
  for (const auto& u : *unelte) {
    auto r = client.Apeleaza(u.Nume, argumente(u.Schema));
    if (!r.ok()) {
      std::fprintf(stderr, "%s: %s\n", u.Nume.c_str(), r.eroare().c_str());
      cod = 1;
      continue;
    }
    std::printf("%s: %s\n", u.Nume.c_str(), textRezultatMCP(*r).c_str());
  }
  client.Inchide();
  return cod;
}
