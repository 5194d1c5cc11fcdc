// The tool catalogue: which tools each access level gets, in which order, with which texts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "unelte.h"

namespace {

// Keeps the catalogue order, so comparing these vectors checks order as well as membership.
std::vector<std::string> nume(const std::vector<DefUnealta>& lista) {
  std::vector<std::string> n;
  for (const auto& d : lista) n.push_back(d.Function.Name);
  return n;
}

// The seven tools given at every access level, in the order the catalogue lists them.
const std::vector<std::string> deCitire = {"citeste_fisier",  "listeaza",  "cauta_in_cunostinte",
                                           "citeste_office",  "cauta_web", "deschide_pagina",
                                           "surse_cunostinte"};

// Only the exact text "scriere" appends the three writing tools at the end. Any other case,
// trailing space, empty text or unknown value falls back to the reading list.
TEST(Catalog, ListaDupaNivelulDeAcces) {
  std::vector<std::string> toate = deCitire;
  toate.insert(toate.end(), {"scrie_fisier", "ruleaza", "ruleaza_ssh"});
  EXPECT_EQ(nume(Unelte("scriere")), toate);
  for (const std::string acces : {"citire", "", "Scriere", "scriere ", "SCRIERE", "auto"}) {
    EXPECT_EQ(nume(Unelte(acces)), deCitire) << acces;
  }
}

// Each call must return a fresh vector. Changing a description and dropping the last entry of the
// first list leaves the second call with all ten tools and the original text.
TEST(Catalog, ListeIndependente) {
  auto prima = Unelte("scriere");
  prima[0].Function.Description = "schimbat";
  prima.pop_back();
  const auto a_doua = Unelte("scriere");
  ASSERT_EQ(a_doua.size(), 10u);
  EXPECT_EQ(a_doua[0].Function.Description,
            "Citeste continutul unui fisier text de pe acest calculator.");
}

// Names, descriptions and schema texts are compared byte for byte and position by position. Type
// must be "function" for each entry.
TEST(Catalog, DescrieriSiSchemeExacte) {
  struct Caz {
    std::string nume, descriere, parametri;
  };
  const Caz asteptate[] = {
      {"citeste_fisier", "Citeste continutul unui fisier text de pe acest calculator.",
       R"({"type":"object","properties":{"cale":{"type":"string","description":"calea catre fisier"}},"required":["cale"]})"},
      {"listeaza", "Listeaza fisierele si folderele dintr-un director.",
       R"({"type":"object","properties":{"cale":{"type":"string","description":"calea catre director"}},"required":["cale"]})"},
      {"cauta_in_cunostinte",
       "Cauta in folderele si fisierele pe care utilizatorul le-a indexat in knowledge base. "
       "FOLOSESTE ASTA PRIMA cand intrebarea pomeneste un fisier, un folder, un proiect sau "
       "orice pare sa existe local, chiar daca nu ti se da o cale. Intoarce fragmentele "
       "potrivite, cu sursa si calea fisierului din care vin.",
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
  const auto lista = Unelte("scriere");
  // The size check comes first, so an extra or missing tool fails here instead of indexing past
  // the expected table.
  ASSERT_EQ(lista.size(), std::size(asteptate));
  for (std::size_t i = 0; i < lista.size(); ++i) {
    EXPECT_EQ(lista[i].Type, "function");
    EXPECT_EQ(lista[i].Function.Name, asteptate[i].nume);
    EXPECT_EQ(lista[i].Function.Description, asteptate[i].descriere);
    EXPECT_EQ(lista[i].Function.Parameters, asteptate[i].parametri);
  }
}

// Optional keys are the schema's properties minus its required list. For example, ruleaza_ssh has
// four properties and three are required, so only parola is optional. Every property must be typed
// "string".
TEST(Catalog, SchemeCompacteCuCheiObligatoriiSiOptionale) {
  struct Caz {
    std::string nume;
    std::set<std::string> obligatorii, optionale;
  };
  const Caz cazuri[] = {
      {"citeste_fisier", {"cale"}, {}},
      {"listeaza", {"cale"}, {}},
      {"cauta_in_cunostinte", {"interogare"}, {}},
      {"citeste_office", {"cale"}, {}},
      {"cauta_web", {"interogare"}, {}},
      {"deschide_pagina", {"adresa"}, {}},
      {"surse_cunostinte", {}, {}},
      {"scrie_fisier", {"cale", "continut"}, {}},
      {"ruleaza", {"comanda"}, {"shell"}},
      {"ruleaza_ssh", {"gazda", "utilizator", "comanda"}, {"parola"}},
  };
  const auto lista = Unelte("scriere");
  // cazuri is indexed with the same i as lista, so its entries must follow the catalogue order
  // checked in DescrieriSiSchemeExacte.
  for (std::size_t i = 0; i < lista.size(); ++i) {
    const auto& text = lista[i].Function.Parameters;
    const Json schema = citesteJson(text);
    ASSERT_FALSE(schema.is_discarded()) << text;
    // Written compactly and in key order: re-serialising changes nothing.
    EXPECT_EQ(jsonText(schema), text);
    EXPECT_EQ(schema["type"], "object");
    std::set<std::string> obligatorii, toate;
    if (schema.contains("required")) {
      for (const auto& k : schema["required"]) obligatorii.insert(k.get<std::string>());
    } else {
      // A schema without "required" is accepted only when the case expects no mandatory keys, as
      // for surse_cunostinte with its empty properties.
      EXPECT_TRUE(cazuri[i].obligatorii.empty());
    }
    for (const auto& [k, v] : schema["properties"].items()) {
      EXPECT_EQ(v["type"], "string") << k;
      toate.insert(k);
    }
    EXPECT_EQ(obligatorii, cazuri[i].obligatorii) << cazuri[i].nume;
    std::set<std::string> optionale;
    for (const auto& k : toate) {
      if (!obligatorii.count(k)) optionale.insert(k);
    }
    EXPECT_EQ(optionale, cazuri[i].optionale) << cazuri[i].nume;
  }
}

// Approval must be required for exactly the three writing tools and no reading one. The name match
// is case sensitive, so "Ruleaza" and the empty name need none.
TEST(Catalog, UnelteCuAprobare) {
  for (const auto& d : Unelte("scriere")) {
    const bool scrie = d.Function.Name == "scrie_fisier" || d.Function.Name == "ruleaza" ||
                       d.Function.Name == "ruleaza_ssh";
    EXPECT_EQ(necesitaAprobare(d.Function.Name), scrie) << d.Function.Name;
  }
  EXPECT_FALSE(necesitaAprobare("Ruleaza"));
  EXPECT_FALSE(necesitaAprobare(""));
}

}  // namespace
