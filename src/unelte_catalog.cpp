// The fixed catalogue of tools offered to the model.
#include "unelte.h"

namespace {

// One catalogue row: the tool's name, its description for the model, and its parameters as JSON
// Schema text. All three point to string literals, so the arrays can be constexpr.
struct Intrare {
  const char* nume;
  const char* descriere;
  const char* parametri;
};

// Read-only tools, offered at every access level, in the order the model sees them.
constexpr Intrare deCitire[] = {
    {"citeste_fisier", "Citeste continutul unui fisier text de pe acest calculator.",
     R"({"type":"object","properties":{"cale":{"type":"string","description":"calea catre fisier"}},"required":["cale"]})"},
    {"listeaza", "Listeaza fisierele si folderele dintr-un director.",
     R"({"type":"object","properties":{"cale":{"type":"string","description":"calea catre director"}},"required":["cale"]})"},
    {"cauta_in_cunostinte",
     "Cauta in folderele si fisierele pe care utilizatorul le-a indexat in knowledge base. "
     "FOLOSESTE ASTA PRIMA cand intrebarea pomeneste un fisier, un folder, un proiect sau orice "
     "pare sa existe local, chiar daca nu ti se da o cale. Intoarce fragmentele potrivite, cu "
     "sursa si calea fisierului din care vin.",
     R"({"type":"object","properties":{"interogare":{"type":"string","description":"cuvintele cautate; merge si un nume de fisier"}},"required":["interogare"]})"},
    {"citeste_office",
     "Citeste un fisier Microsoft Office: Excel (.xlsx), Word (.docx) sau PowerPoint (.pptx). "
     "Intoarce foile si celulele, paragrafele SI TABELELE, respectiv slide-urile si notele. "
     "Foloseste-o pentru orice fisier Office, NU citeste_fisier.",
     R"({"type":"object","properties":{"cale":{"type":"string","description":"calea catre fisierul .xlsx, .docx sau .pptx"}},"required":["cale"]})"},
    {"cauta_web",
     "Cauta pe internet. Foloseste-o pentru lucruri care se schimba in timp: versiuni, erori "
     "necunoscute, documentatie, stiri.",
     R"({"type":"object","properties":{"interogare":{"type":"string"}},"required":["interogare"]})"},
    {"deschide_pagina", "Aduce textul unei pagini web, cand ai deja adresa. Vine dupa cauta_web.",
     R"({"type":"object","properties":{"adresa":{"type":"string"}},"required":["adresa"]})"},
    {"surse_cunostinte",
     "Listeaza sursele indexate: nume, cale pe disc si descrierea data de utilizator. "
     "Foloseste-o cand nu stii unde sa cauti sau despre ce proiect e vorba.",
     R"({"type":"object","properties":{}})"},
};

// Tools that change something, offered only with write access.
constexpr Intrare deScriere[] = {
    {"scrie_fisier", "Scrie (sau suprascrie) un fisier text. Cere aprobarea utilizatorului.",
     R"({"type":"object","properties":{"cale":{"type":"string"},"continut":{"type":"string"}},"required":["cale","continut"]})"},
    {"ruleaza",
     "Ruleaza o comanda in terminalul local: bash pe Linux/macOS, PowerShell pe Windows. Cere "
     "aprobarea utilizatorului.",
     R"({"type":"object","properties":{"comanda":{"type":"string"},"shell":{"type":"string","description":"optional: bash sau powershell; implicit cel al sistemului"}},"required":["comanda"]})"},
    {"ruleaza_ssh",
     "Ruleaza o comanda pe alta masina din retea, prin SSH. Cere aprobarea utilizatorului.",
     R"({"type":"object","properties":{"gazda":{"type":"string","description":"ip sau nume, optional cu :port"},"utilizator":{"type":"string"},"parola":{"type":"string"},"comanda":{"type":"string"}},"required":["gazda","utilizator","comanda"]})"},
};

// Copies one row into the definition sent to the model; the schema goes in as the literal text,
// unparsed.
DefUnealta definitie(const Intrare& i) {
  DefUnealta d;
  d.Function.Name = i.nume;
  d.Function.Description = i.descriere;
  d.Function.Parameters = i.parametri;
  return d;
}

}  // namespace

// Read tools come first, in array order. Write tools are appended only when acces is exactly
// "scriere", compared case-sensitively. For example, "scriere" gives 7 + 3 = 10 tools, while any
// other value gives only the 7 read tools.
std::vector<DefUnealta> Unelte(const std::string& acces) {
  std::vector<DefUnealta> lista;
  for (const auto& i : deCitire) lista.push_back(definitie(i));
  if (acces == "scriere") {
    for (const auto& i : deScriere) lista.push_back(definitie(i));
  }
  return lista;
}

// The three names here are the ones in deScriere, but this list is kept by hand. A tool added to
// deScriere without being named here gets false. Tools from UnelteExterne always get false as
// well.
bool necesitaAprobare(std::string_view unealta) {
  return unealta == "scrie_fisier" || unealta == "ruleaza" || unealta == "ruleaza_ssh";
}

// Built-in tools come first and external definitions for the same access level are appended after
// them. A null externe gives the built-in list alone.
std::vector<DefUnealta> Unelte(const std::string& acces, UnelteExterne* externe) {
  auto lista = Unelte(acces);
  // External names are not checked against the built-in ones, so a clashing name appears twice in
  // the list.
  if (externe != nullptr)
    for (auto& d : externe->Definitii(acces)) lista.push_back(std::move(d));
  return lista;
}
