// One streamed step, the request it sends and the model list, against the fake model server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/mediu_chat.h"

namespace {

using flux::Fragment;

// One step against whatever the server was told to answer.
struct Pas {
  Rezultat<RezultatPas> rezultat = Eroare{"nerulat"};
  Evenimente ev;
};

void ruleaza(MediuChat& m, const Conversatie& c, Pas& p,
             const std::vector<DefUnealta>& unelte = {}) {
  std::vector<msgAPI> mesaje(1);
  mesaje[0].Role = "user";
  mesaje[0].Content = "salut";
  p.rezultat = m.agent->unPas(c, mesaje, unelte, p.ev.emitator());
}

TEST(PromptSistem, AreExact1698OctetiSiFormaCunoscuta) {
  EXPECT_EQ(promptSistem.size(), 1698u);
  EXPECT_TRUE(promptSistem.starts_with("Ești Velkora, un agent"));
  EXPECT_TRUE(promptSistem.ends_with("Răspunsurile sunt scurte\nși la obiect."));
  EXPECT_NE(promptSistem.find("CE POȚI FACE — nu spune"), std::string_view::npos);
  EXPECT_NE(promptSistem.find("prima ta unealtă este cauta_in_cunostinte — chiar\ndacă"),
            std::string_view::npos);
}

TEST(CerereaPasului, CheileInOrdineExactaSiRegulileDePrezenta) {
  MediuChat m;
  Conversatie c = m.conversatie("citire", "auto", false);
  std::vector<msgAPI> mesaje(4);
  mesaje[0].Role = "system";
  mesaje[0].Content = "sistem";
  mesaje[1].Role = "user";
  mesaje[1].Content = "ă\"\n";
  mesaje[2].Role = "assistant";
  apelAPI a0, a1;
  a0.ID = "c0";
  a0.Function = {"listeaza", "{\"cale\":\".\"}"};
  a1.ID = "c1";
  a1.Index = 1;
  a1.Function = {"citeste_fisier", ""};
  mesaje[2].ToolCalls = {a0, a1};
  mesaje[3].Role = "tool";
  mesaje[3].Content = "rezultat";
  mesaje[3].ToolCallID = "c0";
  auto unelte = Unelte("citire");
  unelte.resize(1);
  m.server.adauga(raspunsText({"ok"}));
  Evenimente e;
  ASSERT_TRUE(m.agent->unPas(c, mesaje, unelte, e.emitator()).ok());

  c.Gandire = true;
  m.server.adauga(raspunsText({"ok"}));
  ASSERT_TRUE(m.agent->unPas(c, {mesaje[1]}, {}, e.emitator()).ok());

  auto cereri = m.server.cereri();
  ASSERT_EQ(cereri.size(), 2u);
  EXPECT_EQ(cereri[0],
            R"({"model":"model-test","messages":[{"role":"system","content":"sistem"},)"
            R"({"role":"user","content":"ă\"\n"},{"role":"assistant","content":"","tool_calls":)"
            R"([{"id":"c0","type":"function","function":{"name":"listeaza","arguments":)"
            R"("{\"cale\":\".\"}"}},{"id":"c1","type":"function","index":1,"function":)"
            R"({"name":"citeste_fisier","arguments":""}}]},{"role":"tool","content":"rezultat",)"
            R"("tool_call_id":"c0"}],"tools":[{"type":"function","function":{"name":)"
            R"("citeste_fisier","description":"Citeste continutul unui fisier text de pe acest )"
            R"(calculator.","parameters":{"type":"object","properties":{"cale":{"type":"string",)"
            R"("description":"calea catre fisier"}},"required":["cale"]}}}],"stream":true,)"
            R"("temperature":0.3,"max_tokens":4096,"chat_template_kwargs":{"enable_thinking":)"
            R"(false},"cache_prompt":true})");
  EXPECT_EQ(cereri[1], R"({"model":"model-test","messages":[{"role":"user","content":"ă\"\n"}],)"
                       R"("stream":true,"temperature":0.3,"max_tokens":4096,"cache_prompt":true})");

  auto toate = m.server.toate();
  EXPECT_EQ(toate[0].metoda, "POST");
  EXPECT_EQ(toate[0].cale, "/v1/chat/completions");
  EXPECT_EQ(toate[0].antet("Content-Type"), "application/json");
  EXPECT_EQ(toate[0].antet("Authorization"), "");
}

TEST(CerereaPasului, AdresaFaraBareFinale) {
  MediuChat m;
  ASSERT_TRUE(m.store->SetSetare("server", m.server.adresa() + "///").ok());
  EXPECT_EQ(m.agent->urlModel(), m.server.adresa());
  Pas p;
  ruleaza(m, m.conversatie(), p);
  ASSERT_TRUE(p.rezultat.ok()) << p.rezultat.eroare();
  EXPECT_EQ(m.server.toate().back().cale, "/v1/chat/completions");

  // Without the setting the default address, on this machine only.
  auto d = DeschideStoreLa(m.dosar / "alta.db");
  Poarta poarta;
  Executor exec(d.store, poarta);
  Agent gol(d.store, poarta, exec, m.client);
  EXPECT_EQ(gol.urlModel(), "http://localhost:8099");
}

struct CazFlux {
  std::string nume;
  bool gandire;
  std::vector<std::string> linii;
  std::string text;
  std::vector<std::string> apeluri;  // "id|index|nume|argumente"; id "*" = any fresh UUID
  int64_t tokeni;
  std::string evenimente;        // kinds in order
  std::string textGandire = "";  // the "gandire" events joined
};

std::string descrie(const apelAPI& a) {
  return a.ID + "|" + std::to_string(a.Index) + "|" + a.Function.Name + "|" + a.Function.Arguments;
}

// Plays every case's stream to one step and checks what the step returned and emitted.
void verificaFluxuri(const std::vector<CazFlux>& cazuri) {
  MediuChat m;
  for (const auto& caz : cazuri) {
    SCOPED_TRACE(caz.nume);
    RaspunsModel r;
    r.bucati = caz.linii;
    m.server.adauga(r);
    Pas p;
    ruleaza(m, m.conversatie("citire", "auto", caz.gandire), p);
    ASSERT_TRUE(p.rezultat.ok()) << p.rezultat.eroare();
    EXPECT_EQ(p.rezultat->Text, caz.text);
    EXPECT_EQ(p.rezultat->Tokeni, caz.tokeni);
    EXPECT_EQ(p.ev.tipuri(), caz.evenimente);
    std::string textEvenimente;
    for (const auto& e : p.ev.deTip("text")) textEvenimente += e.Text;
    EXPECT_EQ(textEvenimente, caz.text);
    ASSERT_EQ(p.rezultat->Apeluri.size(), caz.apeluri.size());
    for (std::size_t i = 0; i < caz.apeluri.size(); ++i) {
      const apelAPI& a = p.rezultat->Apeluri[i];
      EXPECT_EQ(a.Type, "function");
      if (caz.apeluri[i].substr(0, 2) == "*|") {
        EXPECT_EQ(a.ID.size(), 36u);
        EXPECT_EQ(descrie(a).substr(a.ID.size()), caz.apeluri[i].substr(1));
      } else {
        EXPECT_EQ(descrie(a), caz.apeluri[i]);
      }
    }
    for (const auto& e : p.ev.deTip("unealta")) EXPECT_FALSE(e.Unealta.empty());
    std::string gandire;
    for (const auto& e : p.ev.deTip("gandire")) gandire += e.Text;
    if (!caz.textGandire.empty()) {
      EXPECT_EQ(gandire, caz.textGandire);
    }
  }
}

TEST(Pas, CitesteFluxulCaUnServerLlamaCpp) {
  using namespace flux;
  std::vector<std::string> zeceBucati;
  std::string zeceJoin;
  for (int i = 0; i < 10; ++i) {
    zeceBucati.push_back(apeluri({{0, "", "", "p" + std::to_string(i)}}));
    zeceJoin += "p" + std::to_string(i);
  }
  std::vector<std::string> zece = {rol(), apeluri({{0, "call_a", "listeaza", ""}})};
  zece.insert(zece.end(), zeceBucati.begin(), zeceBucati.end());
  zece.push_back(done());

  const std::vector<CazFlux> cazuri = {
      {"gandire, text, linii ignorate, data: fara spatiu, usage la final",
       true,
       {rol(), ": comentariu\n", "event: mesaj\n", "\n", gandire("mă gândesc"),
        "data:" + text("Bună").substr(6), "  " + text(" ziua") + "  ", "DATA: {}\n", sfarsit(),
        usage(3, 4), done()},
       "Bună ziua",
       {},
       7,
       "gandire,text,text"},
      {"[DONE] opreste citirea; usage ulterior nu mai conteaza",
       true,
       {text("a"), usage(1, 1), done(), text("b"), usage(50, 50)},
       "a",
       {},
       2,
       "text"},
      {"fara [DONE] raspunsul e complet; doua usage: ultimul",
       true,
       {text("x"), usage(1, 2), usage(10, 20)},
       "x",
       {},
       30,
       "text"},
      {"fara usage: 0 tokeni", true, {text("x"), done()}, "x", {}, 0, "text"},
      {"bucata nevalida ignorata dar usage ei conteaza",
       true,
       {linie("{nu e json"),
        linie(R"({"choices":"gresit","usage":{"prompt_tokens":5,"completion_tokens":6}})"),
        linie(R"({"choices":[{"delta":{"content":7}}]})"), text("ok"), done()},
       "ok",
       {},
       11,
       "text"},
      {"gandirea oprita: sectiunea dispare; gandirea serverului ramane",
       false,
       {gandire("g"), text("<think>ascuns</think>vizibil"), done()},
       "vizibil",
       {},
       0,
       "gandire,text"},
      {"gandirea pornita: tagurile trec neschimbate",
       true,
       {text("<think>ascuns</think>vizibil"), done()},
       "<think>ascuns</think>vizibil",
       {},
       0,
       "text"},
      {"coada retinuta la final este eliberata (gandire oprita)",
       false,
       {text("a <"), done()},
       "a <",
       {},
       0,
       "text,text"},
      {"coada din interiorul unei sectiuni nu se elibereaza",
       false,
       {text("a<think>b</thi"), done()},
       "a",
       {},
       0,
       "text"},
      {"numele in primul fragment, argumentele in zece",
       true,
       zece,
       "",
       {"call_a|0|listeaza|" + zeceJoin},
       0,
       "unealta"},
      {"doua apeluri intretesute, intoarse in ordinea indexului",
       true,
       {apeluri({{1, "id1", "citeste_fisier", ""}}), apeluri({{0, "id0", "listeaza", ""}}),
        apeluri({{1, "", "", "{\"cale\":"}}), apeluri({{0, "", "", "{\"cale\":\".\"}"}}),
        apeluri({{1, "", "", "\"f\"}"}}), done()},
       "",
       {"id0|0|listeaza|{\"cale\":\".\"}", "id1|1|citeste_fisier|{\"cale\":\"f\"}"},
       0,
       "unealta,unealta"},
      {"fara id primeste UUID; fara index inseamna 0; numele repetat inlocuieste",
       true,
       {apeluri({{-1, "", "listeaza", "{"}}), apeluri({{-1, "", "listeaza", "}"}}), done()},
       "",
       {"*|0|listeaza|{}"},
       0,
       "unealta,unealta"},
      {"numerotare cu goluri: niciun apel pierdut",
       true,
       {apeluri({{2, "b", "listeaza", "{}"}}), apeluri({{5, "c", "listeaza", "{}"}}), done()},
       "",
       {"b|2|listeaza|{}", "c|5|listeaza|{}"},
       0,
       "unealta,unealta"},
  };
  verificaFluxuri(cazuri);
}

TEST(Pas, JumatatiDeSurogatDespartiteIntreBucatiSeUnesc) {
  using namespace flux;
  const std::string fata = "\xF0\x9F\x98\x80";      // U+1F600, "\ud83d\ude00"
  const std::string ganditor = "\xF0\x9F\xA4\x94";  // U+1F914, "\ud83e\udd14"
  const std::string inlocuitor = "\xEF\xBF\xBD";
  const std::vector<CazFlux> cazuri = {
      {"perechea despartita in continut, ca la un server real",
       true,
       {rol(), textBrut("1234567\\ud83d"), textBrut("\\ude00abcdefgh \\u0219i gata"), done()},
       "1234567" + fata + "abcdefgh și gata",
       {},
       0,
       "text,text"},
      {"perechea despartita in gandire",
       true,
       {gandireBrut("hm \\ud83e"), gandireBrut("\\udd14!"), textBrut("ok"), done()},
       "ok",
       {},
       0,
       "gandire,gandire,text",
       "hm " + ganditor + "!"},
      {"perechea despartita in argumentele aceluiasi apel, cu alt apel intre ele",
       true,
       {apeluri({{0, "a", "scrie_fisier", ""}}), apeluri({{1, "b", "listeaza", ""}}),
        argumenteBrut(0, "{\\\"text\\\":\\\"x\\ud83d"), argumenteBrut(1, "{}"),
        argumenteBrut(0, "\\ude00\\\"}"), done()},
       "",
       {"a|0|scrie_fisier|{\"text\":\"x" + fata + "\"}", "b|1|listeaza|{}"},
       0,
       "unealta,unealta"},
      {"continutul si gandirea se unesc fiecare cu ale lor",
       true,
       {textBrut("a\\ud83d"), gandireBrut("\\udd14"), textBrut("\\ude00b"), done()},
       "a" + fata + "b",
       {},
       0,
       "text,gandire,text",
       inlocuitor},
      {"jumatatea de sus urmata de altceva si una de jos singura devin U+FFFD",
       true,
       {textBrut("a\\ud83d"), textBrut("b\\ude00c"), textBrut("\\ud83dd"), done()},
       "a" + inlocuitor + "b" + inlocuitor + "c" + inlocuitor + "d",
       {},
       0,
       "text,text,text"},
      {"o bucata goala intre jumatati nu le desparte",
       true,
       {textBrut("\\ud83d"), textBrut(""), textBrut("\\ude00"), done()},
       fata,
       {},
       0,
       "text"},
      {"escape la capatul fluxului, fara [DONE]",
       true,
       {textBrut("gata\\ud83d")},
       "gata" + inlocuitor,
       {},
       0,
       "text,text"},
      {"escape la capatul argumentelor",
       true,
       {apeluri({{0, "a", "listeaza", "{}"}}), argumenteBrut(0, "\\ud83d"), done()},
       "",
       {"a|0|listeaza|{}" + inlocuitor},
       0,
       "unealta"},
      {"filtrul de gandire vede caracterul intreg",
       false,
       {textBrut("<think>\\ud83d"), textBrut("\\ude00</think>x\\ud83d"), textBrut("\\ude00<"),
        done()},
       "x" + fata + "<",
       {},
       0,
       "text,text,text"},
  };
  verificaFluxuri(cazuri);
}

TEST(Bucata, DecodareaCitesteDoarCampurilePasului) {
  struct Caz {
    std::string nume, payload;
    bool valida;
    int64_t tokeni;  // -1: no usage
    std::optional<std::string> eroare;
    std::string continut = "", gandire = "", apel = "";  // apel: "id|index|nume|argumente"
  };
  const std::string fata = "\xF0\x9F\x98\x80";
  const std::string fffd = "\xEF\xBF\xBD";
  auto delta = [](const std::string& d) { return R"({"choices":[{"delta":)" + d + "}]}"; };
  const std::vector<Caz> cazuri = {
      {"jumatatea de sus ramane in forma de trei octeti", delta(R"({"content":"a\ud83d"})"), true,
       -1, std::nullopt, "a\xED\xA0\xBD"},
      {"jumatatea de jos la fel", delta(R"({"content":"\uDE00b"})"), true, -1, std::nullopt,
       "\xED\xB8\x80"
       "b"},
      {"perechea intreaga se uneste", delta(R"({"reasoning_content":"\ud83d\uDE00"})"), true, -1,
       std::nullopt, "", fata},
      {"escape-urile simple", delta(R"({"content":"\"\\\/\b\f\n\r\t\u0219\u00e9"})"), true, -1,
       std::nullopt, "\"\\/\b\f\n\r\tșé"},
      {"escape-uri stricate: doar ele se pierd", delta(R"({"content":"a\q b\u12x c\u00e"})"), true,
       -1, std::nullopt, "a" + fffd + " b" + fffd + "x c" + fffd},
      {"in nume jumatatea singura devine U+FFFD, in argumente ramane",
       delta(R"({"tool_calls":[{"id":"i","index":2,"function":{"name":"n\ud800",)"
             R"("arguments":"\ud800"}}]})"),
       true, -1, std::nullopt, "", "", "i|2|n" + fffd + "|\xED\xA0\x80"},
      {"null inseamna gol", delta(R"({"content":null,"tool_calls":null})"), true, -1, std::nullopt},
      {"continut de alt tip: bucata nevalida", delta(R"({"content":7})"), false, -1, std::nullopt},
      {"index cu fractie: nevalid", delta(R"({"tool_calls":[{"index":1.5}]})"), false, -1,
       std::nullopt},
      {"cheia repetata: ultima conteaza",
       R"({"choices":[{"delta":{"content":7},"delta":{"content":"b"}}]})", true, -1, std::nullopt,
       "b"},
      {"cheile necunoscute sunt sarite, oricat de adanci",
       R"({"x":{"choices":[{"delta":{"content":"nu"}}]},"choices":[{"index":0,)"
       R"("delta":{"role":"assistant","content":"da","y":[1,{"z":"]"}]}}]})",
       true, -1, std::nullopt, "da"},
      {"caracter de control necodat in sir: nevalid", delta("{\"content\":\"a\tb\"}"), false, -1,
       std::nullopt},
      {"usage dupa o alegere gresita tot se numara",
       R"({"choices":[{"delta":{"content":7}}],"usage":{"prompt_tokens":1,"completion_tokens":2}})",
       false, 3, std::nullopt},
      {"usage cu choices de alt tip",
       R"({"choices":"x","usage":{"prompt_tokens":5,"completion_tokens":6}})", false, 11,
       std::nullopt},
      {"usage gresit: bucata nevalida, fara usage",
       R"({"choices":[],"usage":{"prompt_tokens":"5"}})", false, -1, std::nullopt},
      {"usage null", R"({"choices":[],"usage":null})", true, -1, std::nullopt},
      {"ceva dupa obiect: nevalid", R"({"choices":[]} x)", false, -1, std::nullopt},
      {"spatii in jur", " \t{ \"choices\" : [ ] } \n", true, -1, std::nullopt},
      {"nu e obiect", "[]", false, -1, std::nullopt},
      {"nu e JSON", "{nu e json", false, -1, std::nullopt},
      {"eroare obiect cu mesaj",
       R"({"error":{"code":500,"message":"context plin \u0219i gata","type":"server_error"}})",
       true, -1, "context plin și gata"},
      {"eroare obiect fara mesaj: textul JSON", R"({"error":{"code":500, "message":3} })", true, -1,
       R"({"code":500, "message":3})"},
      {"eroare sir", R"({"error":"slot c\u0103zut"})", true, -1, "slot căzut"},
      {"eroare numar", R"({"error":42})", true, -1, "42"},
      {"eroare lista", R"({"error":["a","]"]})", true, -1, R"(["a","]"])"},
      {"eroare cu choices null", R"({"error":"x","choices":null})", true, -1, "x"},
      {"eroare cu choices: nu e eroare", R"({"error":"x","choices":[]})", true, -1, std::nullopt},
  };
  for (const auto& caz : cazuri) {
    SCOPED_TRACE(caz.nume);
    const BucataCitita b = citesteBucata(caz.payload);
    EXPECT_EQ(b.valida, caz.valida);
    EXPECT_EQ(b.usage ? b.usage->PromptTokens + b.usage->CompletionTokens : -1, caz.tokeni);
    EXPECT_EQ(b.eroare, caz.eroare);
    if (!b.valida) continue;
    EXPECT_EQ(b.bucata.Usage.has_value(), b.usage.has_value());
    std::string continut, gandire, apel;
    if (!b.bucata.Choices.empty()) {
      const deltaAPI& d = b.bucata.Choices.front().Delta;
      continut = d.Content;
      gandire = d.Reasoning;
      if (!d.ToolCalls.empty()) apel = descrie(d.ToolCalls.front());
    }
    EXPECT_EQ(continut, caz.continut);
    EXPECT_EQ(gandire, caz.gandire);
    EXPECT_EQ(apel, caz.apel);
  }
}

TEST(Pas, Erori) {
  MediuChat m;
  int portLiber;
  {
    ServerModel oprit;
    portLiber = oprit.port();
  }
  RaspunsModel taiat;
  taiat.bucati = {flux::text("început"), flux::text(" pierdut")};
  taiat.taiat = true;
  RaspunsModel lung;
  lung.bucati = {flux::text("a"), "data: " + std::string(8 * 1024 * 1024 + 10, 'x') + "\n"};
  // A llama.cpp server reports a failure during generation inside the stream, with status 200.
  auto eroareInFlux = [](std::vector<std::string> linii) {
    RaspunsModel r;
    r.bucati = std::move(linii);
    return r;
  };

  struct Caz {
    std::string nume;
    std::optional<RaspunsModel> raspuns;
    std::string server;  // the "server" setting; empty: the fake server
    std::string eroare;  // exact, or a prefix when it ends in "…"
    std::string textEmis;
  };
  const std::string refuzat = "http://127.0.0.1:" + std::to_string(portLiber);
  const std::vector<Caz> cazuri = {
      {"404 cu corp scurt", raspunsStatus(404, "nu am modelul"), "",
       "modelul a răspuns 404: nu am modelul", ""},
      {"500 cu 5000 de octeti: primii 2000", raspunsStatus(500, std::string(5000, 'e')), "",
       "modelul a răspuns 500: " + std::string(2000, 'e'), ""},
      {"204 este tot eroare", raspunsStatus(204, ""), "", "modelul a răspuns 204: ", ""},
      {"201 este tot eroare", raspunsText({"x"}), "", "", ""},
      {"server oprit", std::nullopt, refuzat,
       "nu ajung la model (" + refuzat + "): conexiunea a fost refuzată…", ""},
      {"adresa care nu se poate construi", std::nullopt, "http://gaz da:1",
       "adresă greșită „http://gaz da:1/v1/chat/completions”…", ""},
      {"conexiune taiata in mijlocul fluxului", taiat, "",
       "conexiunea s-a întrerupt în timpul transferului…", "început pierdut"},
      {"linie peste 8 MiB", lung, "", "linie prea lungă în răspunsul serverului (peste 8 MiB)",
       "a"},
      {"eroare obiect cu mesaj dupa ceva text",
       eroareInFlux({flux::rol(), flux::text("Început"), flux::text(" tăiat"),
                     flux::linie(R"({"error":{"code":500,"message":"the request exceeds the )"
                                 R"(available context size","type":"server_error"}})"),
                     flux::text("nu mai vine"), flux::done()}),
       "", "modelul a trimis o eroare: the request exceeds the available context size",
       "Început tăiat"},
      {"eroare obiect fara mesaj, singura",
       eroareInFlux({flux::linie(R"({"error":{"code":500,"type":"server_error"}})")}), "",
       R"(modelul a trimis o eroare: {"code":500,"type":"server_error"})", ""},
      {"eroare sir", eroareInFlux({flux::rol(), flux::linie(R"({"error":"slot crashed"})")}), "",
       "modelul a trimis o eroare: slot crashed", ""},
  };
  for (auto caz : cazuri) {
    SCOPED_TRACE(caz.nume);
    if (caz.nume == "201 este tot eroare") {
      caz.raspuns->status = 201;
      caz.eroare = "modelul a răspuns 201: " + caz.raspuns->bucati[0];
      for (std::size_t i = 1; i < caz.raspuns->bucati.size(); ++i)
        caz.eroare += caz.raspuns->bucati[i];
    }
    ASSERT_TRUE(
        m.store->SetSetare("server", caz.server.empty() ? m.server.adresa() : caz.server).ok());
    if (caz.raspuns) m.server.adauga(*caz.raspuns);
    Pas p;
    ruleaza(m, m.conversatie(), p);
    ASSERT_FALSE(p.rezultat.ok());
    if (caz.eroare.size() >= 3 && caz.eroare.substr(caz.eroare.size() - 3) == "…") {
      std::string prefix = caz.eroare.substr(0, caz.eroare.size() - 3);
      EXPECT_EQ(p.rezultat.eroare().substr(0, prefix.size()), prefix) << p.rezultat.eroare();
    } else {
      EXPECT_EQ(p.rezultat.eroare(), caz.eroare);
    }
    std::string emis;
    for (const auto& e : p.ev.deTip("text")) emis += e.Text;
    EXPECT_EQ(emis, caz.textEmis);
  }
}

TEST(ModeleDisponibile, ListaServeruluiInOrdine) {
  MediuChat m;
  struct Caz {
    std::string nume;
    std::optional<RaspunsModel> raspuns;
    std::vector<std::string> modele;
    bool eroare;
  };
  const std::vector<Caz> cazuri = {
      {"implicit", std::nullopt, {"model-fals"}, false},
      {"ordinea si duplicatele pastrate",
       raspunsStatus(200, R"({"data":[{"id":"b"},{"id":"a","x":1},{"id":"b"}],"object":"list"})",
                     "application/json"),
       {"b", "a", "b"},
       false},
      {"500 fara data: lista goala", raspunsStatus(500, R"({"error":"ceva"})"), {}, false},
      {"data goala", raspunsStatus(200, R"({"data":[]})"), {}, false},
      {"corp care nu e JSON", raspunsStatus(200, "<html>"), {}, true},
  };
  for (const auto& caz : cazuri) {
    SCOPED_TRACE(caz.nume);
    if (caz.raspuns) m.server.modele(*caz.raspuns);
    auto r = m.agent->ModeleDisponibile();
    ASSERT_EQ(r.ok(), !caz.eroare) << r.eroare();
    if (r.ok()) {
      EXPECT_EQ(*r, caz.modele);
    }
  }
  EXPECT_EQ(m.server.toate().front().metoda, "GET");
  EXPECT_EQ(m.server.toate().front().cale, "/v1/models");

  int portLiber;
  {
    ServerModel oprit;
    portLiber = oprit.port();
  }
  ASSERT_TRUE(m.store->SetSetare("server", "http://127.0.0.1:" + std::to_string(portLiber)).ok());
  auto r = m.agent->ModeleDisponibile();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.eroare().rfind("conexiunea a fost refuzată", 0), 0u) << r.eroare();
}

}  // namespace
