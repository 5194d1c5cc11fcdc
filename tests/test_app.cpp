// The bridge table against a real store in a temporary HOME and the fake model server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platforma/proces.h"
#include "util/app_test.h"
#include "util/fisier.h"

namespace {

using namespace std::chrono_literals;
using AppTest = AppPornit;

// Settings are written with defaults only where a value is missing or empty. Each case saves its
// own pair, stops the app and starts it again through porneste, then reads the settings back. The
// third case shows the rule: a server of one space is not empty and is kept as " ", while its
// empty model becomes "qwen38-flash-next".
TEST_F(AppTest, PornireaScrieSetarileImpliciteDoarCandLipsescSauSuntGoale) {
  // First start on an empty data folder (SetUp changed only "server").
  EXPECT_EQ(ok("Setari")["model"], "qwen38-flash-next");

  // Each case holds the values handed to SalveazaSetari and the values expected after the restart.
  struct Caz {
    const char* server;
    const char* model;
    const char* serverDupa;
    const char* modelDupa;
  } cazuri[] = {
      {"", "", "http://localhost:8099", "qwen38-flash-next"},
      {"http://altundeva:1", "alt-model", "http://altundeva:1", "alt-model"},
      {" ", "", " ", "qwen38-flash-next"},  // only the empty value counts as missing
  };
  for (const auto& c : cazuri) {
    // The argument list holds a single settings object.
    ok("SalveazaSetari", Json::array({{{"server", c.server}, {"model", c.model}}}));
    app->Oprire();
    porneste();
    auto s = ok("Setari");
    EXPECT_EQ(s["server"], c.serverDupa) << c.server;
    EXPECT_EQ(s["model"], c.modelDupa) << c.model;
  }
}

// Each case is a call that must be refused before it does anything. It gives the expected kind of
// refusal and a piece of the Romanian message.
TEST_F(AppTest, ArgumenteGresiteDauOEroareClaraInRomana) {
  struct Caz {
    const char* op;
    Json args;
    FelRaspuns fel;
    const char* fragment;
  } cazuri[] = {
      {"NuExista", Json::array(), FelRaspuns::OperatieNecunoscuta, "operație necunoscută"},
      {"Conversatii", Json::object(), FelRaspuns::ArgumenteGresite, "listă JSON"},
      {"Conversatii", Json(), FelRaspuns::ArgumenteGresite, "listă JSON"},
      {"Conversatii", Json::array({1}), FelRaspuns::ArgumenteGresite, "niciun argument"},
      {"Trimite", Json::array({"id"}), FelRaspuns::ArgumenteGresite, "2 argumente, nu 1"},
      {"Trimite", Json::array({"id", 5}), FelRaspuns::ArgumenteGresite,
       "argumentul 2 al operației Trimite trebuie să fie text"},
      {"ComutaGandirea", Json::array({"id", "true"}), FelRaspuns::ArgumenteGresite, "boolean"},
      {"RaspundeAprobare", Json::array({"id", true}), FelRaspuns::ArgumenteGresite,
       "3 argumente, nu 2"},
      {"SalveazaSetari", Json::array({{{"server", 1}}}), FelRaspuns::ArgumenteGresite,
       "obiect cu valori text"},
      {"SalveazaSetari", Json::array({Json::array()}), FelRaspuns::ArgumenteGresite,
       "obiect cu valori text"},
      {"StergeSursa", Json::array({nullptr}), FelRaspuns::ArgumenteGresite, "text"},
  };
  // Only a fragment is matched, so the message may carry more text around it, such as the
  // operation name or the argument count.
  for (const auto& c : cazuri) {
    auto r = app->Apeleaza(c.op, c.args);
    EXPECT_EQ(r.fel, c.fel) << c.op << " " << c.args.dump();
    EXPECT_NE(r.eroare.find(c.fragment), std::string::npos) << c.op << ": " << r.eroare;
  }
  // Nothing was touched by the refused calls.
  EXPECT_EQ(ok("Setari")["server"], server.adresa());
}

// A new conversation gets the defaults checked below. Its id is 36 characters long, the length of
// a hyphenated UUID like the one used further down.
TEST_F(AppTest, ConversatieNouaSiSchimbarileEi) {
  auto c = ok("ConversatieNoua");
  EXPECT_EQ(c["titlu"], "Conversație nouă");
  EXPECT_EQ(c["model"], "qwen38-flash-next");
  EXPECT_EQ(c["mod"], "aprobare");
  EXPECT_EQ(c["acces"], "citire");
  EXPECT_EQ(c["gandire"], true);
  EXPECT_EQ(c["id"].get<std::string>().size(), 36u);
  const std::string id = c["id"];
  EXPECT_EQ(ok("Mesaje", {id}), Json::array());
  EXPECT_EQ(ok("Aprobari"), Json::array());

  auto alta = ok("ConversatieNoua");
  // The newest conversation is first in the list, so "alta" has moved above "id" here.
  ASSERT_EQ(ok("Conversatii")[0]["id"], alta["id"]);

  // Only the mode changes, and the conversation moves to the top.
  auto s = ok("SchimbaConversatie", {id, "", "  ", "auto", ""});
  // The arguments are id, title, model, mode and access. The empty title, the model of two spaces
  // and the empty access are all blank, so only the mode is applied.
  EXPECT_EQ(s["mod"], "auto");
  EXPECT_EQ(s["titlu"], "Conversație nouă");
  EXPECT_EQ(s["model"], "qwen38-flash-next");
  EXPECT_EQ(s["acces"], "citire");
  EXPECT_EQ(ok("Conversatii")[0]["id"], id);

  // A mode of spaces only changes nothing; given values are kept untrimmed.
  s = ok("SchimbaConversatie", {id, " Titlul meu ", "m2", " \t", "scriere"});
  EXPECT_EQ(s["mod"], "auto");
  EXPECT_EQ(s["titlu"], " Titlul meu ");
  EXPECT_EQ(s["model"], "m2");
  EXPECT_EQ(s["acces"], "scriere");

  // Toggling thinking returns the whole record and leaves the title set above as it was.
  s = ok("ComutaGandirea", {id, false});
  EXPECT_EQ(s["gandire"], false);
  EXPECT_EQ(s["titlu"], " Titlul meu ");

  // Deleting returns null, and deleting an id that is already gone returns null as well.
  EXPECT_TRUE(ok("StergeConversatie", {id}).is_null());
  EXPECT_TRUE(ok("StergeConversatie", {id}).is_null());  // unknown id: no error
  // Only "alta" is left. Messages of the deleted id read as an empty list instead of an error.
  EXPECT_EQ(ok("Conversatii").size(), 1u);
  EXPECT_EQ(ok("Mesaje", {id}), Json::array());
}

// An id the store does not know fails in the same way for the three operations. Each call returns
// the store's own message, identical across calls.
TEST_F(AppTest, IdNecunoscutDaEroareaStoreuluiSiNiciunEveniment) {
  const std::string id = "00000000-0000-4000-8000-000000000000";
  std::string prima;
  for (auto [op, args] :
       std::vector<std::pair<const char*, Json>>{{"SchimbaConversatie", {id, "t", "", "", ""}},
                                                 {"ComutaGandirea", {id, true}},
                                                 {"Trimite", {id, "salut"}}}) {
    auto r = app->Apeleaza(op, args);
    EXPECT_EQ(r.fel, FelRaspuns::Esec) << op;
    EXPECT_FALSE(r.eroare.empty()) << op;
    if (prima.empty()) prima = r.eroare;
    EXPECT_EQ(r.eroare, prima) << op;
  }
  // No event reached this conversation's channel, and the model server got no request, so Trimite
  // stopped before calling the model.
  EXPECT_EQ(invelis->cate("velkora:" + id), 0u);
  EXPECT_TRUE(server.cereri().empty());
}

// The title is the first message trimmed, then cut at 60 code points with "…" added. Case three
// trims to s60 plus "y", which is 61 code points, so it is cut back to s60 and gets the ellipsis.
TEST_F(AppTest, PrimulMesajNumesteConversatia) {
  const std::string s60 = "Științe ăâîșț " + std::string(46, 'x');  // 60 code points
  ASSERT_EQ(nrCaractere(s60), 60u);
  ASSERT_EQ(s60.size(), 67u);  // seven two-byte letters
  struct Caz {
    std::string text, titlu;
  } cazuri[] = {
      {"  Salut, lume!\t\n", "Salut, lume!"},
      {s60, s60},
      {" " + s60 + "y ", s60 + "…"},
      {"\u00a0\u2003" + s60 + "\u3000", s60},  // Unicode white space is trimmed too
  };
  for (const auto& c : cazuri) {
    // Each case uses a fresh conversation, so its message is always the first one and names it.
    const std::string id = ok("ConversatieNoua")["id"];
    trimite(id, c.text);
    auto conv = ok("Conversatii")[0];
    ASSERT_EQ(conv["id"], id);
    EXPECT_EQ(conv["titlu"], c.titlu);
    auto mesaje = ok("Mesaje", {id});
    ASSERT_GE(mesaje.size(), 2u);
    EXPECT_EQ(mesaje[0]["rol"], "user");
    EXPECT_EQ(mesaje[0]["text"], c.text);  // stored untrimmed
    EXPECT_EQ(mesaje[1]["rol"], "assistant");
  }
}

// Only the first message names the conversation, and a blank message is not stored as a user
// message.
TEST_F(AppTest, TitlulDatRamaneIarMesajulGolNuSalveazaNimic) {
  const std::string id = ok("ConversatieNoua")["id"];
  trimite(id, "primul");
  trimite(id, "al doilea mesaj");
  EXPECT_EQ(ok("Conversatii")[0]["titlu"], "primul");

  const std::string gol = ok("ConversatieNoua")["id"];
  auto ev = trimite(gol, " \t ");
  EXPECT_EQ(ok("Conversatii")[0]["titlu"], "Conversație nouă");
  for (const auto& m : ok("Mesaje", {gol})) EXPECT_NE(m["rol"], "user");
  // At least two events came back even though nothing was saved.
  EXPECT_GE(ev.size(), 2u);  // the agent still answered
}

TEST_F(AppTest, EvenimenteleRaspunsuluiInOrdineCuInchisUltimul) {
  // The three pieces must be joined in order. The numbers 10 and 5 come back as 15 tokens in the
  // "gata" event.
  server.adauga(raspunsText({"Bu", "nă", " ziua"}, 10, 5));
  const std::string id = ok("ConversatieNoua")["id"];
  auto ev = trimite(id, "salut");
  std::string text;
  for (const auto& e : ev)
    if (e["tip"] == "text") text += e["text"].get<std::string>();
  EXPECT_EQ(text, "Bună ziua");
  ASSERT_GE(ev.size(), 3u);
  // The "gata" event is the one before the last.
  EXPECT_EQ(ev[ev.size() - 2]["tip"], "gata");
  EXPECT_EQ(ev[ev.size() - 2]["tokeni"], 15);
}

// A 500 from the model server becomes an "eroare" event whose text contains the status code.
TEST_F(AppTest, EroareaModeluluiAjungeCaEvenimentUrmatDeInchis) {
  server.adauga(raspunsStatus(500, "stricat"));
  const std::string id = ok("ConversatieNoua")["id"];
  auto ev = trimite(id, "salut");
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[ev.size() - 2]["tip"], "eroare");
  EXPECT_NE(ev[ev.size() - 2]["text"].get<std::string>().find("500"), std::string::npos);
}

// The access is set to "scriere" and the mode to "aprobare", so the write call is held for
// approval and not run.
TEST_F(AppTest, AprobareaSeRaspundeOSinguraData) {
  const std::string id = ok("ConversatieNoua")["id"];
  ok("SchimbaConversatie", {id, "", "", "aprobare", "scriere"});
  const std::string tinta = acasa / "nou.txt";
  server.adauga(raspunsApeluri(
      {{"scrie_fisier", jsonText(Json{{"cale", tinta}, {"continut", "salut\n"}}), ""}}));
  ASSERT_TRUE(ok("Trimite", {id, "scrie"}).is_null());

  // The approval can arrive after the first two events, so up to three more waits follow, each
  // asking for one event more than already seen.
  auto ev = invelis->asteapta("velkora:" + id, 2);  // "unealta", then "aprobare"
  std::string cerere;
  for (int i = 0; cerere.empty() && i < 3; ++i) {
    for (const auto& e : ev)
      if (e["tip"] == "aprobare") cerere = e["cerere_id"];
    if (cerere.empty()) ev = invelis->asteapta("velkora:" + id, ev.size() + 1);
  }
  ASSERT_FALSE(cerere.empty());
  auto lista = ok("Aprobari");
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0]["id"], cerere);
  EXPECT_EQ(lista[0]["conv_id"], id);
  EXPECT_EQ(lista[0]["unealta"], "scrie_fisier");

  // The refusal (false) returns true. A second answer to the same request returns false, because
  // the request is no longer pending.
  EXPECT_EQ(ok("RaspundeAprobare", {cerere, false, ""}), true);
  EXPECT_EQ(ok("RaspundeAprobare", {cerere, true, ""}), false);
  ev = invelis->raspuns(id);
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back()["tip"], "inchis");
  // The file was never written because the call was refused, and the approval list is empty again.
  EXPECT_FALSE(std::filesystem::exists(tinta));
  EXPECT_EQ(ok("Aprobari"), Json::array());
}

TEST_F(AppTest, StareaCurentaConectatSiDeconectat) {
  // The model list is reported as the server sent it, in its order and with the duplicate "b"
  // kept.
  server.modele(
      raspunsStatus(200, R"({"data":[{"id":"b"},{"id":"a"},{"id":"b"}]})", "application/json"));
  auto s = ok("StareaCurenta");
  EXPECT_EQ(jsonText(s), jsonText(Json{{"stare", "conectat"},
                                       {"nume_afisat", "Velkora-Beta2.4"},
                                       {"mesaj", ""},
                                       {"modele", {"b", "a", "b"}},
                                       {"server", server.adresa()},
                                       {"model", "qwen38-flash-next"},
                                       {"fragmente", 0}}));

  // A folder with one small text file gives one fragment, counted while disconnected too.
  scrieTot(acasa / "kb/a.txt", "un rând\n");
  // The arguments are name, type, path, collection and description. The wait below is for the one
  // event that marks the end of indexing.
  ok("AdaugaSursa", {"", "folder", acasa / "kb", "", ""});
  invelis->asteapta("velkora:surse", 1);

  std::string oprit;
  {
    // The temporary server is destroyed at the end of this block, so its address no longer accepts
    // connections.
    ServerModel temporar;
    oprit = temporar.adresa();
  }
  ok("SalveazaSetari", Json::array({{{"server", oprit}}}));
  s = ok("StareaCurenta");
  EXPECT_EQ(s["stare"], "deconectat");
  EXPECT_NE(s["mesaj"], "");
  EXPECT_EQ(s["modele"], Json::array());
  EXPECT_EQ(s["server"], oprit);
  // The fragment count is read without the model server, and the record always has exactly seven
  // keys.
  EXPECT_EQ(s["fragmente"], 1);
  EXPECT_EQ(s.size(), 7u);
}

// Values are stored untrimmed, empty values stay empty, and an unknown key is kept.
TEST_F(AppTest, SetarileSeSalveazaCumVin) {
  auto s = ok("SalveazaSetari", Json::array({{{"server", ""}, {"model", ""}, {"alta", " x "}}}));
  EXPECT_EQ(s["server"], "");
  EXPECT_EQ(s["model"], "");
  EXPECT_EQ(s["alta"], " x ");
  EXPECT_EQ(ok("Setari"), s);
  // Saving an empty object changes nothing and returns the stored settings, so a save merges keys
  // rather than replacing the whole object.
  EXPECT_EQ(ok("SalveazaSetari", Json::array({Json::object()})), s);
}

// The bridge's fixture with a knowledge-base source ready to use.
class AppSurse : public AppPornit {
 protected:
  // Adds the home's "docs" folder (one note) with blank name, type and collection, and waits for
  // its indexing run to end; the record AdaugaSursa returned.
  Json adaugaDocs() {
    scrieTot(acasa / "docs/note.md", "# Note\nceva de găsit\n");
    Json s = ok("AdaugaSursa", {" ", "\t", acasa / "docs", "", "descriere "});
    invelis->asteapta("velkora:surse", 1);
    return s;
  }
  // A source whose folder does not exist; waits for the end of its run, the `cate`-th.
  Json adaugaLipsa(std::size_t cate) {
    Json s = ok("AdaugaSursa", {"lipsă", "folder", acasa / "nu-exista", "Col", ""});
    invelis->asteapta("velkora:surse", cate);
    return s;
  }
};

TEST_F(AppSurse, CampurileGoaleIauValoriImplicite) {
  auto s = adaugaDocs();
  // A blank name takes the folder path, the blank type "\t" becomes "fisier", and an empty
  // collection becomes "Toate sursele".
  EXPECT_EQ(s["nume"], acasa / "docs");
  EXPECT_EQ(s["tip"], "fisier");
  EXPECT_EQ(s["colectie"], "Toate sursele");
  EXPECT_EQ(s["descriere"], "descriere ");
  EXPECT_EQ(s["activa"], true);
  EXPECT_EQ(s["stare"], "nou");
  // The missing folder's run is the second event on the sources channel, after the one from
  // adaugaDocs.
  auto lipsa = adaugaLipsa(2);
  EXPECT_EQ(lipsa["nume"], "lipsă");
  EXPECT_EQ(lipsa["colectie"], "Col");
}

// The folder with one note gets one fragment. The source whose folder does not exist ends as
// "esuat".
TEST_F(AppSurse, SursaAdaugataSeIndexeaza) {
  const std::string id = adaugaDocs()["id"];
  adaugaLipsa(2);
  auto surse = ok("Surse");
  ASSERT_EQ(surse.size(), 2u);
  for (const auto& x : surse) {
    if (x["id"] == id) {
      EXPECT_EQ(x["stare"], "indexat");
      EXPECT_EQ(x["fragmente"], 1);
    } else {
      EXPECT_EQ(x["stare"], "esuat");
    }
  }
}

// The arguments are id, name and description. A name of spaces is blank, while the empty
// description replaces the old one.
TEST_F(AppSurse, EditareaSchimbaDoarCampurileUtilizatorului) {
  const std::string id = adaugaDocs()["id"];
  // A blank name keeps the name; the description is always replaced.
  EXPECT_TRUE(ok("SchimbaSursa", {id, "  ", ""}).is_null());
  EXPECT_TRUE(ok("ComutaSursa", {id, false}).is_null());
  auto surse = ok("Surse");
  ASSERT_EQ(surse.size(), 1u);
  EXPECT_EQ(surse[0]["nume"], acasa / "docs");
  EXPECT_EQ(surse[0]["descriere"], "");
  EXPECT_EQ(surse[0]["activa"], false);
  // The edits leave the indexing results alone, so the fragment count stays at 1.
  EXPECT_EQ(surse[0]["fragmente"], 1);
}

TEST_F(AppSurse, IdNecunoscutNuSchimbaNimic) {
  const std::string id = adaugaDocs()["id"];
  const Json inainte = ok("Surse");
  // Unknown ids: success, no change to the rows, no event.
  const std::string necunoscut = "00000000-0000-4000-8000-000000000000";
  EXPECT_TRUE(ok("ReindexeazaSursa", {necunoscut}).is_null());
  EXPECT_TRUE(ok("SchimbaSursa", {necunoscut, "x", "y"}).is_null());
  EXPECT_TRUE(ok("ComutaSursa", {necunoscut, true}).is_null());
  EXPECT_TRUE(ok("StergeSursa", {necunoscut}).is_null());
  EXPECT_EQ(ok("Surse"), inainte);
  // A known reindex sends exactly one more event; the unknown one sent none before it.
  EXPECT_TRUE(ok("ReindexeazaSursa", {id}).is_null());
  // Two events in all: one from adaugaDocs and one from this reindex. None came from the four
  // calls with the unknown id.
  auto ev = invelis->asteapta("velkora:surse", 2);
  EXPECT_EQ(ev.size(), 2u);
  for (const auto& e : ev) EXPECT_TRUE(e.is_null());
}

TEST_F(AppSurse, StergereaScoateDoarSursaData) {
  const std::string id = adaugaDocs()["id"];
  const std::string ramasa = adaugaLipsa(2)["id"];
  EXPECT_TRUE(ok("StergeSursa", {id}).is_null());
  auto surse = ok("Surse");
  ASSERT_EQ(surse.size(), 1u);
  EXPECT_EQ(surse[0]["id"], ramasa);
}

// alegere_ decides what each dialog returns. With nothing set the dialog counts as cancelled and
// gives "". An Eroare becomes a failed call carrying that message.
TEST_F(AppTest, DialogurileSiDeschidereaInEditor) {
  EXPECT_EQ(ok("AlegeFisier"), "");  // cancelled
  invelis->alegere_ = std::string("/tmp/ales");
  EXPECT_EQ(ok("AlegeFolder"), "/tmp/ales");
  invelis->alegere_ = Eroare{"fără fereastră"};
  auto r = app->Apeleaza("AlegeFisier", Json::array());
  EXPECT_EQ(r.fel, FelRaspuns::Esec);
  EXPECT_EQ(r.eroare, "fără fereastră");
  EXPECT_EQ(invelis->titluri(),
            (std::vector<std::string>{"Alege un fișier pentru knowledge base",
                                      "Alege un folder pentru knowledge base",
                                      "Alege un fișier pentru knowledge base"}));

  // A leading "~" is expanded to the home folder. The space in "a b.txt" stays as a plain space in
  // the file URL.
  EXPECT_TRUE(ok("DeschideInEditor", {"~/Documente/a b.txt"}).is_null());
  EXPECT_TRUE(ok("DeschideInEditor", {"/etc/hosts"}).is_null());
  EXPECT_EQ(invelis->url(), (std::vector<std::string>{"file://" + (acasa / "Documente/a b.txt"),
                                                      "file:///etc/hosts"}));
}

// The model list route blocks until the promise is set, which holds StareaCurenta inside its call
// to the model server.
TEST_F(AppTest, UnApelLentNuIntarzieAlteApeluri) {
  auto eliberat = std::make_shared<std::promise<void>>();
  auto semnal = eliberat->get_future().share();
  server.ruta("/v1/models", [semnal](const CerereModel&) {
    semnal.wait();
    return raspunsStatus(200, R"({"data":[]})", "application/json");
  });
  auto lent =
      std::async(std::launch::async, [&] { return app->Apeleaza("StareaCurenta", Json::array()); });
  // These finish while the status call still waits for the model server.
  EXPECT_TRUE(ok("Conversatii").is_array());
  EXPECT_TRUE(ok("Setari").is_object());
  // The status call is still blocked after the other two calls have finished.
  EXPECT_EQ(lent.wait_for(0s), std::future_status::timeout);
  eliberat->set_value();
  auto r = lent.get();
  EXPECT_EQ(r.rezultat["stare"], "conectat") << r.eroare << jsonText(r.rezultat);
}

// A call made before Pornire waits for the start and then succeeds, instead of failing.
TEST(AppViata, ApelulDinaintePorniriiAsteaptaPornirea) {
  AcasaTemporara acasa;
  App app;
  auto devreme =
      std::async(std::launch::async, [&] { return app.Apeleaza("Setari", Json::array()); });
  app.Pornire(std::make_shared<InvelisInregistrat>());
  auto r = devreme.get();
  ASSERT_EQ(r.fel, FelRaspuns::Ok) << r.eroare;
  EXPECT_EQ(r.rezultat["model"], "qwen38-flash-next");
  app.Oprire();
}

// The handler reports the request as received, then blocks until released.
TEST(AppViata, RaspunsulInCursLaOprireSeIncheie) {
  AcasaTemporara acasa;
  ServerModel server;
  App app;
  auto invelis = std::make_shared<InvelisInregistrat>();
  app.Pornire(invelis);
  ASSERT_EQ(app.Apeleaza("SalveazaSetari", Json::array({{{"server", server.adresa()}}})).fel,
            FelRaspuns::Ok);
  // An answer held by the model server while the app stops gets errors, never a crash.
  auto eliberat = std::make_shared<std::promise<void>>();
  auto semnal = eliberat->get_future().share();
  auto primita = std::make_shared<std::promise<void>>();
  server.laCerere([semnal, primita](const CerereModel&) {
    primita->set_value();
    semnal.wait();
    return raspunsText({"prea târziu"});
  });
  auto c = app.Apeleaza("ConversatieNoua", Json::array());
  ASSERT_EQ(c.fel, FelRaspuns::Ok);
  const std::string id = c.rezultat["id"];
  ASSERT_EQ(app.Apeleaza("Trimite", {id, "salut"}).fel, FelRaspuns::Ok);
  // Oprire runs only once the request is held by the server. The answer is released afterwards, so
  // it arrives after the stop.
  primita->get_future().wait();
  app.Oprire();
  eliberat->set_value();
  auto ev = invelis->raspuns(id);
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back()["tip"], "inchis");
}

// After Oprire every listed operation fails with the same closing message.
TEST(AppViata, ApeluriDupaOprireEsueaza) {
  AcasaTemporara acasa;
  ServerModel server;
  App app;
  app.Pornire(std::make_shared<InvelisInregistrat>());
  ASSERT_EQ(app.Apeleaza("SalveazaSetari", Json::array({{{"server", server.adresa()}}})).fel,
            FelRaspuns::Ok);
  app.Oprire();
  for (const char* op : {"Conversatii", "Setari", "StareaCurenta"}) {
    auto dupa = app.Apeleaza(op, Json::array());
    EXPECT_EQ(dupa.fel, FelRaspuns::Esec) << op;
    EXPECT_EQ(dupa.eroare, "aplicația se închide") << op;
  }
}

// XDG_CONFIG_HOME points at a regular file, so nothing can be created under it. Pornire must
// throw, and its message must begin with the given prefix; the rfind at position 0 checks that
// prefix.
TEST(AppViata, BazaDeDateCareNuSePoateDeschideEsteFatala) {
  AcasaTemporara acasa;
  scrieTot(acasa / "fisier", "nu e un dosar");
  VariabilaMediu config("XDG_CONFIG_HOME", (acasa / "fisier").c_str());
  App app;
  auto invelis = std::make_shared<InvelisInregistrat>();
  try {
    app.Pornire(invelis);
    FAIL() << "Pornire a mers fără bază de date";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("nu pot deschide baza de date: ", 0), 0u) << e.what();
  }
}

// The command leaves "sleep 300" in the background and prints the shell's pid. The test reads that
// number from the tool message and treats it as a process group.
TEST_F(AppTest, OprireaIncheieComenzileRamaseInFundal) {
  const std::string id = ok("ConversatieNoua")["id"];
  ok("SchimbaConversatie", {id, "", "", "auto", "scriere"});
  server.adauga(raspunsApeluri({{"ruleaza", R"({"comanda":"sleep 300 & echo $$"})", ""}}));
  trimite(id, "pornește");
  pid_t grup = 0;
  for (const auto& m : ok("Mesaje", {id}))
    if (m["rol"] == "tool") grup = static_cast<pid_t>(std::stol(m["text"].get<std::string>()));
  ASSERT_GT(grup, 0);
  EXPECT_TRUE(grupulAreMembri(grup));
  app->Oprire();
  // The group may take a moment to empty, so it is polled every 20 ms for up to 5 seconds.
  const auto termen = std::chrono::steady_clock::now() + 5s;
  while (grupulAreMembri(grup) && std::chrono::steady_clock::now() < termen)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(grupulAreMembri(grup));
}

// OpresteRaspuns returns false when nothing is running, and also for an id that names no
// conversation. A number instead of text is refused as a wrong argument.
TEST_F(AppTest, OpresteRaspunsOpresteDoarCeRuleaza) {
  // Nothing running: false, also for an id that names no conversation.
  const std::string id = ok("ConversatieNoua")["id"];
  EXPECT_EQ(ok("OpresteRaspuns", {id}), false);
  EXPECT_EQ(ok("OpresteRaspuns", {"nu-exista"}), false);
  EXPECT_EQ(app->Apeleaza("OpresteRaspuns", Json::array({1})).fel, FelRaspuns::ArgumenteGresite);

  // A streaming answer: true at once, then "oprit" and "inchis" only; afterwards false again.
  RaspunsModel curgere;
  curgere.bucati = {flux::rol(), flux::text("Încep")};
  curgere.tineDeschis = true;
  server.adauga(curgere);
  ASSERT_TRUE(ok("Trimite", {id, "salut"}).is_null());
  // Waiting for the first event makes sure the answer is streaming before it is stopped.
  invelis->asteapta("velkora:" + id, 1);
  EXPECT_EQ(ok("OpresteRaspuns", {id}), true);
  auto ev = invelis->raspuns(id);
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0]["tip"], "text");
  EXPECT_EQ(jsonText(ev[1]), R"({"tip":"oprit"})");
  EXPECT_EQ(jsonText(ev[2]), R"({"tip":"inchis"})");
  EXPECT_EQ(ok("OpresteRaspuns", {id}), false);
  auto mesaje = ok("Mesaje", {id});
  ASSERT_EQ(mesaje.size(), 2u);
  // The partial text received before the stop is stored as the assistant's message.
  EXPECT_EQ(mesaje[1]["text"], "Încep");
}

TEST_F(AppTest, OprireaAplicatieiOpresteRaspunsulCareAsteaptaAprobarea) {
  const std::string id = ok("ConversatieNoua")["id"];
  ok("SchimbaConversatie", {id, "", "", "aprobare", "scriere"});
  const std::string tinta = acasa / "nou.txt";
  server.adauga(
      raspunsApeluri({{"scrie_fisier", jsonText(Json{{"cale", tinta}, {"continut", "x"}}), ""}}));
  ASSERT_TRUE(ok("Trimite", {id, "scrie"}).is_null());
  // Polls the approval list every 10 ms for up to 3000 rounds, about 30 seconds.
  for (int i = 0; i < 3000 && ok("Aprobari").empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(ok("Aprobari").size(), 1u);
  app->Oprire();
  auto ev = invelis->raspuns(id);
  ASSERT_GE(ev.size(), 2u);
  // Stopping the app ends the waiting answer with "oprit" then "inchis", and the write never runs.
  EXPECT_EQ(jsonText(ev[ev.size() - 2]), R"({"tip":"oprit"})");
  EXPECT_EQ(jsonText(ev.back()), R"({"tip":"inchis"})");
  EXPECT_FALSE(std::filesystem::exists(tinta));
}

}  // namespace
