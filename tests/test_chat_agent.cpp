// The whole answer loop against the fake model server, a real SQLite store, the real gate and
// the real executor.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "util/fisier.h"
#include "util/mediu_chat.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds the JSON arguments of a scrie_fisier call as an object with the keys cale and continut,
// so the tests below need not write the escaping by hand.
std::string argScrie(const std::string& cale, const std::string& continut) {
  return jsonText(Json{{"cale", cale}, {"continut", continut}});
}

// Exactly one closing report, and it is the last event.
void verificaInchidere(const Evenimente& e, const std::string& tip) {
  auto lista = e.lista();
  ASSERT_FALSE(lista.empty());
  EXPECT_EQ(lista.back().Tip, tip);
  // Counting gata and eroare together makes the check fail both when a run closes twice and when
  // it never closes; the joined list of types is printed on failure.
  EXPECT_EQ(e.deTip("gata").size() + e.deTip("eroare").size(), 1u) << e.tipuri();
}

TEST(Raspunde, DoarTextStocheazaUnMesajSiTrimiteGata) {
  MediuChat m;
  Conversatie c = m.conversatie();
  m.mesaj(c, "user", "Salut");
  // The two numbers come back summed in the closing event: 100 + 23 gives the 123 checked below,
  // and the same value appears as "tokeni" in the serialised event.
  m.server.adauga(raspunsText({"Bună", " ziua!"}, 100, 23));
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());

  // One text event per streamed piece, in order, and the closing gata only after the last one.
  EXPECT_EQ(e.tipuri(), "text,text,gata");
  EXPECT_EQ(e.lista().back().Tokeni, 123);
  EXPECT_EQ(jsonText(inJson(e.lista().back())), R"({"tip":"gata","tokeni":123})");
  auto stocate = m.mesaje(c);
  ASSERT_EQ(stocate.size(), 2u);
  EXPECT_EQ(stocate[1].Rol, "assistant");
  EXPECT_EQ(stocate[1].Text, "Bună ziua!");
  EXPECT_EQ(stocate[1].Unelte, "");
  // The stored assistant message gets a fresh 36-character ID, the length of a hyphenated UUID in
  // text form.
  EXPECT_EQ(stocate[1].ID.size(), 36u);

  // The request index counts what the fake server received; index 0 is the first model call of
  // this answer.
  Json trimise = m.mesajeTrimise(0);
  ASSERT_EQ(trimise.size(), 2u);
  EXPECT_EQ(trimise[0]["role"], "system");
  EXPECT_EQ(trimise[0]["content"], std::string(promptSistem));  // no sources: the prompt alone
  EXPECT_EQ(trimise[1], (Json{{"role", "user"}, {"content", "Salut"}}));
  EXPECT_EQ(citesteJson(m.server.cereri()[0])["tools"].size(), 10u);
}

TEST(Raspunde, FaraUsageGataNuAreTokeni) {
  MediuChat m;
  Conversatie c = m.conversatie("citire");
  m.server.adauga(raspunsText({"x"}));
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  EXPECT_EQ(jsonText(inJson(e.lista().back())), R"({"tip":"gata"})");
  // A conversation without messages still asks, with the system message alone.
  EXPECT_EQ(m.mesajeTrimise(0).size(), 1u);
  EXPECT_EQ(citesteJson(m.server.cereri()[0])["tools"].size(), 7u);
}

TEST(Raspunde, IstoriculStocatSeReiaDupaRol) {
  MediuChat m;
  Conversatie c = m.conversatie();
  m.mesaj(c, "user", "întrebare");
  // Each stored message below checks one branch of the replay: a valid tool_calls trace is sent
  // back, a tool result with a valid {id, nume} gets its tool_call_id, a stored system message is
  // dropped, an assistant trace that is not JSON leaves plain text, and a tool message with a
  // broken trace is sent without an id.
  m.mesaj(c, "assistant", "",
          R"([{"id":"a1","type":"function","function":{"name":"listeaza","arguments":"{}"}}])");
  m.mesaj(c, "tool", "rezultat 1", R"({"id":"a1","nume":"listeaza"})");
  m.mesaj(c, "system", "nu se trimite");
  m.mesaj(c, "assistant", "text simplu", "nu e json");
  m.mesaj(c, "tool", "fara id", "stricat");
  m.mesaj(c, "user", "a doua");
  m.server.adauga(raspunsText({"ok"}));
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  Json trimise = m.mesajeTrimise(0);
  // Every request starts with the system prompt, so it is removed to compare only the replayed
  // history.
  trimise.erase(trimise.begin());  // the system message
  EXPECT_EQ(jsonText(trimise),
            R"([{"role":"user","content":"întrebare"},)"
            R"({"role":"assistant","content":"","tool_calls":[{"id":"a1","type":"function",)"
            R"("function":{"name":"listeaza","arguments":"{}"}}]},)"
            R"({"role":"tool","content":"rezultat 1","tool_call_id":"a1"},)"
            R"({"role":"assistant","content":"text simplu"},)"
            R"({"role":"tool","content":"fara id"},)"
            R"({"role":"user","content":"a doua"}])");
}

TEST(Raspunde, SurseleActiveCuFragmenteIntraInPromptulSistem) {
  MediuChat m;
  struct SursaTest {
    std::string nume, cale, descriere;
    bool activa;
    int64_t fragmente;
  };
  // Only sources that are active and have at least one fragment are listed: Cod and Note pass,
  // Inactiva is off and Goala has zero fragments. A description is appended after a dash only when
  // it is not empty, as Note shows.
  for (const auto& s : std::vector<SursaTest>{{"Cod", "/p", "codul firmei", true, 3},
                                              {"Inactiva", "/i", "", false, 5},
                                              {"Goala", "/g", "", true, 0},
                                              {"Note", "/n", "", true, 1}}) {
    Sursa x;
    x.ID = uuidNou();
    x.Nume = s.nume;
    x.Tip = "folder";
    x.Cale = s.cale;
    x.Descriere = s.descriere;
    x.Activa = s.activa;
    x.Fragmente = s.fragmente;
    x.Stare = "gata";
    ASSERT_TRUE(m.store->AdaugaSursa(x).ok());
  }
  const std::string asteptat =
      "\n\nSurse indexate în knowledge base (caută în ele cu cauta_in_cunostinte):\n"
      "- Cod — /p — codul firmei\n"
      "- Note — /n\n";
  EXPECT_EQ(descrieSursele(*m.store), asteptat);
  Conversatie c = m.conversatie();
  m.server.adauga(raspunsText({"ok"}));
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  // The listing is appended right after the fixed prompt, with no separator beyond the two
  // newlines it starts with.
  EXPECT_EQ(m.mesajeTrimise(0)[0]["content"], std::string(promptSistem) + asteptat);
}

TEST(Raspunde, DouaUneltePeUnPasApoiPasulUrmator) {
  MediuChat m;
  scrieTot(m.dosar / "a.txt", "conținut A");
  Conversatie c = m.conversatie("citire");
  m.mesaj(c, "user", "citește");
  // One step answers with text plus two calls; the second step ends the answer with plain text, so
  // exactly two requests are made.
  m.server.adauga(
      raspunsApeluri({{"citeste_fisier", jsonText(Json{{"cale", m.dosar / "a.txt"}}), "id-1"},
                      {"listeaza", jsonText(Json{{"cale", m.dosar.cale().string()}}), "id-2"}},
                     "Mă uit."));
  m.server.adauga(raspunsText({"Gata."}, 1, 2));
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());

  // Both calls are announced before either result arrives, and the results keep the order of the
  // calls.
  EXPECT_EQ(e.tipuri(), "text,unealta,unealta,rezultat,rezultat,text,gata");
  auto rez = e.deTip("rezultat");
  EXPECT_EQ(rez[0].Unealta, "citeste_fisier");
  EXPECT_EQ(rez[0].Text, "conținut A");
  EXPECT_EQ(rez[1].Unealta, "listeaza");

  auto stocate = m.mesaje(c);
  // User message, assistant turn with its text and calls, one tool message per call, then the
  // final assistant text: five in all.
  ASSERT_EQ(stocate.size(), 5u);
  EXPECT_EQ(stocate[1].Rol, "assistant");
  EXPECT_EQ(stocate[1].Text, "Mă uit.");
  Json urma = citesteJson(stocate[1].Unelte);
  ASSERT_EQ(urma.size(), 2u);
  EXPECT_EQ(urma[0]["id"], "id-1");
  // The stored trace leaves out "index" for the first call and keeps 1 for the second, as checked
  // here.
  EXPECT_FALSE(urma[0].contains("index"));
  EXPECT_EQ(urma[1]["index"], 1);
  EXPECT_EQ(stocate[2].Rol, "tool");
  EXPECT_EQ(stocate[2].Text, "conținut A");
  EXPECT_EQ(stocate[2].Unelte, R"({"id":"id-1","nume":"citeste_fisier"})");
  EXPECT_EQ(stocate[3].Unelte, R"({"id":"id-2","nume":"listeaza"})");
  EXPECT_EQ(stocate[4].Text, "Gata.");

  // The second request carries the turn and both results.
  Json trimise = m.mesajeTrimise(1);
  // System, user, assistant turn and the two tool results, the results matched to their calls by
  // tool_call_id.
  ASSERT_EQ(trimise.size(), 5u);
  EXPECT_EQ(trimise[2]["tool_calls"].size(), 2u);
  EXPECT_EQ(trimise[3],
            (Json{{"role", "tool"}, {"content", "conținut A"}, {"tool_call_id", "id-1"}}));
  EXPECT_EQ(trimise[4]["tool_call_id"], "id-2");
}

TEST(Raspunde, Limita12PasiSeOpresteCuEroare) {
  MediuChat m;
  Conversatie c = m.conversatie("citire");
  // Every request gets another tool call, so the model never finishes on its own and only the step
  // limit ends the loop.
  m.server.laCerere([](const CerereModel&) {
    return raspunsApeluri({{"surse_cunostinte", "{}", ""}});
  });
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  EXPECT_EQ(m.server.cereri().size(), 12u);
  // Twelve steps, each storing an assistant turn and its tool result: 12 × 2 = 24, with no user
  // message stored in this conversation.
  EXPECT_EQ(m.mesaje(c).size(), 24u);
  EXPECT_EQ(e.deTip("rezultat").size(), 12u);
  verificaInchidere(e, "eroare");
  EXPECT_EQ(e.lista().back().Text, "prea mulți pași cu unelte; m-am oprit ca să nu intru în buclă");
}

TEST(Raspunde, AlTreileaPasEsueazaIarCeleDinainteRamanStocate) {
  MediuChat m;
  Conversatie c = m.conversatie("citire");
  m.server.adauga(raspunsApeluri({{"surse_cunostinte", "{}", "p1"}}));
  m.server.adauga(raspunsApeluri({{"surse_cunostinte", "{}", "p2"}}));
  // A response cut mid-stream: its text arrives but the connection breaks before the end.
  RaspunsModel rupt;
  rupt.bucati = {flux::text("text pierdut")};
  rupt.taiat = true;
  m.server.adauga(rupt);
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  verificaInchidere(e, "eroare");
  EXPECT_EQ(e.lista().back().Text.rfind("conexiunea s-a întrerupt", 0), 0u);
  auto stocate = m.mesaje(c);
  // The two completed steps stay stored as two assistant-plus-tool pairs; the third step stores
  // nothing, not even its partial text.
  ASSERT_EQ(stocate.size(), 4u);
  for (const auto& s : stocate) EXPECT_NE(s.Text, "text pierdut");
  EXPECT_EQ(stocate[3].Unelte, R"({"id":"p2","nume":"surse_cunostinte"})");
}

TEST(Raspunde, EroareaTrimisaInFluxDupaTextDevineEvenimentEroare) {
  MediuChat m;
  Conversatie c = m.conversatie("citire");
  RaspunsModel r;
  // The error object arrives as a stream line after some text; it becomes an eroare event carrying
  // the server's message, and the partial text is not stored.
  r.bucati = {
      flux::rol(), flux::text("Încep"),
      flux::linie(R"({"error":{"code":500,"message":"out of memory","type":"server_error"}})")};
  m.server.adauga(r);
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  EXPECT_EQ(e.tipuri(), "text,eroare");
  EXPECT_EQ(e.lista().back().Text, "modelul a trimis o eroare: out of memory");
  EXPECT_TRUE(m.mesaje(c).empty());
}

TEST(Raspunde, PerecheaDeSurogatDespartitaAjungeIntreagaInTextulStocat) {
  MediuChat m;
  Conversatie c = m.conversatie("citire", "auto", false);
  RaspunsModel r;
  // The high surrogate ends one chunk and the low one starts the next, so the two halves must be
  // joined across chunks to give U+1F600, stored as the four bytes F0 9F 98 80.
  r.bucati = {flux::rol(), flux::textBrut("1234567\\ud83d"),
              flux::textBrut("\\ude00abcdefgh \\u0219i gata"), flux::done()};
  m.server.adauga(r);
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  verificaInchidere(e, "gata");
  auto stocate = m.mesaje(c);
  ASSERT_EQ(stocate.size(), 1u);
  EXPECT_EQ(stocate[0].Text,
            "1234567\xF0\x9F\x98\x80"
            "abcdefgh și gata");
}

// A llama.cpp server refuses every request whose history holds a tool call with arguments that
// are not valid JSON; the model cut off at its token limit writes exactly such a call.
TEST(Raspunde, ApelulTaiatLaLimitaNuStricaIstoriculUrmator) {
  MediuChat m;
  Conversatie c = m.conversatie("citire");
  const std::string taiate = R"({"cale": "/home/u/proi)";
  std::atomic<int> nr{0};
  // Imitates a server that rejects with 500 any request whose history holds tool-call arguments
  // that do not parse as a JSON object.
  m.server.laCerere([&](const CerereModel& cerere) {
    Json corp = citesteJson(cerere.corp);
    for (const auto& mesaj : corp["messages"]) {
      if (!mesaj.contains("tool_calls")) continue;
      for (const auto& apel : mesaj["tool_calls"]) {
        Json arg = citesteJson(apel["function"]["arguments"].get<std::string>());
        if (arg.is_discarded() || !arg.is_object()) {
          return raspunsStatus(500, R"({"error":{"code":500,"message":"Failed to parse tool )"
                                    R"(call arguments as JSON","type":"server_error"}})");
        }
      }
    }
    // The first request gets the truncated call; every later one gets plain text, so each answer
    // ends after at most one tool step.
    if (nr++ > 0) return raspunsText({"Continui."});
    RaspunsModel r;
    // The call comes in two chunks: the first carries id and name with empty arguments, the second
    // appends the cut JSON; the finish reason "length" marks the token limit.
    r.bucati = {flux::rol(), flux::apeluri({{0, "t1", "citeste_fisier", ""}}),
                flux::apeluri({{0, "", "", taiate}}), flux::sfarsit("length"), flux::done()};
    return r;
  });

  m.mesaj(c, "user", "citește proiectul");
  Evenimente e1;
  m.agent->Raspunde(c, e1.emitator());
  verificaInchidere(e1, "gata");
  m.mesaj(c, "user", "mai departe");
  Evenimente e2;
  m.agent->Raspunde(c, e2.emitator());
  verificaInchidere(e2, "gata");

  // Three requests: the step with the cut call, the step after its result, and the answer to the
  // second user message.
  ASSERT_EQ(m.server.cereri().size(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    Json trimise = m.mesajeTrimise(i);
    ASSERT_GE(trimise.size(), 3u);
    // Both later requests replace the unparsable arguments with "{}", so the fake server never
    // returns its 500.
    EXPECT_EQ(trimise[2]["tool_calls"][0]["function"]["arguments"], "{}") << i;
  }
  // The stored trace keeps what the model wrote; the call's result is an error.
  auto stocate = m.mesaje(c);
  ASSERT_GE(stocate.size(), 3u);
  Json urma = citesteJson(stocate[1].Unelte);
  EXPECT_EQ(urma[0]["function"]["arguments"], taiate);
  EXPECT_EQ(stocate[2].Rol, "tool");
  EXPECT_FALSE(stocate[2].Text.empty());
}

TEST(Raspunde, EroareDePasLaPrimulPas) {
  MediuChat m;
  Conversatie c = m.conversatie();
  // An HTTP error before any stream: the status and body go into the message, and nothing is
  // stored.
  m.server.adauga(raspunsStatus(500, "cădere"));
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  EXPECT_EQ(e.tipuri(), "eroare");
  EXPECT_EQ(e.lista()[0].Text, "modelul a răspuns 500: cădere");
  EXPECT_TRUE(m.mesaje(c).empty());
}

TEST(Raspunde, PrevizualizareaRezultatuluiTaiataLa600Octeti) {
  MediuChat m;
  const std::string a599(599, 'a');
  struct Caz {
    std::string continut, previzualizare;
  };
  // Cases: 601 bytes are cut to 600 plus an ellipsis; exactly 600 stay whole; surrounding
  // whitespace is trimmed before measuring; whitespace alone gives an empty preview; a cut inside
  // a two-byte letter keeps its first byte.
  const std::vector<Caz> cazuri = {
      {std::string(601, 'x'), std::string(600, 'x') + "…"},
      {std::string(600, 'y'), std::string(600, 'y')},
      {"  \n" + std::string(600, 'z') + "\n\t ", std::string(600, 'z')},
      {" \n\t ", ""},
      // The cut falls inside "ș" (2 bytes): the event still serialises as valid UTF-8.
      {a599 + "ș", a599 + "\xC8…"},
  };
  for (const auto& caz : cazuri) {
    scrieTot(m.dosar / "f.txt", caz.continut);
    // Each case uses a fresh conversation in the same environment, so the two queued responses of
    // a case are served before the next case queues its own.
    Conversatie c = m.conversatie("citire");
    m.server.adauga(
        raspunsApeluri({{"citeste_fisier", jsonText(Json{{"cale", m.dosar / "f.txt"}}), ""}}));
    m.server.adauga(raspunsText({"ok"}));
    Evenimente e;
    m.agent->Raspunde(c, e.emitator());
    auto rez = e.deTip("rezultat");
    ASSERT_EQ(rez.size(), 1u);
    EXPECT_EQ(rez[0].Text, caz.previzualizare);
    // Serialising the event and parsing it back proves the preview does not make the JSON
    // unreadable.
    Json j = citesteJson(jsonText(inJson(rez[0])));
    ASSERT_FALSE(j.is_discarded());
    // An empty preview leaves the "text" key out of the event altogether.
    EXPECT_EQ(j.contains("text"), !caz.previzualizare.empty());
    // The stored result is whole, not trimmed and not cut.
    EXPECT_EQ(m.mesaje(c)[1].Text, caz.continut);
  }
}

TEST(Raspunde, OcteteUtf8InvalideDinUnealtaNuStricaCerereaUrmatoare) {
  MediuChat m;
  // Two stray bytes and a lone lead byte at the end: three invalid sequences in valid surrounding
  // text.
  scrieTot(m.dosar / "binar.txt", "bun\xff\xfe rău \xC8");
  Conversatie c = m.conversatie("citire");
  m.server.adauga(
      raspunsApeluri({{"citeste_fisier", jsonText(Json{{"cale", m.dosar / "binar.txt"}}), ""}}));
  m.server.adauga(raspunsText({"ok"}));
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  verificaInchidere(e, "gata");
  Json trimise = m.mesajeTrimise(1);
  ASSERT_EQ(trimise.size(), 3u);
  // Each invalid sequence becomes one U+FFFD in the next request, so the model server receives
  // valid UTF-8.
  EXPECT_EQ(trimise[2]["content"], "bun\uFFFD\uFFFD rău \uFFFD");
}

TEST(Raspunde, UneltaDeScriereInConversatieDoarCitireEsteRefuzata) {
  // The refusal does not depend on the approval mode: in both, the write tools are unknown in a
  // read-only conversation.
  for (const std::string mod : {"auto", "aprobare"}) {
    SCOPED_TRACE(mod);
    MediuChat m;
    Conversatie c = m.conversatie("citire", mod);
    const std::string tinta = m.dosar / "nu.txt";
    m.server.adauga(raspunsApeluri(
        {{"scrie_fisier", argScrie(tinta, "x"), ""}, {"ruleaza", R"({"comanda":"true"})", ""}}));
    m.server.adauga(raspunsText({"ok"}));
    Evenimente e;
    m.agent->Raspunde(c, e.emitator());
    auto rez = e.deTip("rezultat");
    ASSERT_EQ(rez.size(), 2u);
    EXPECT_EQ(rez[0].Text, "unealta necunoscuta: scrie_fisier");
    EXPECT_EQ(rez[1].Text, "unealta necunoscuta: ruleaza");
    EXPECT_TRUE(e.deTip("aprobare").empty());
    EXPECT_FALSE(fs::exists(tinta));
    // Neither an approval event nor a pending gate request appears, and the file is not created.
    EXPECT_TRUE(m.poarta.InAsteptare().empty());
  }
}

TEST(ExecutaCuPoarta, ModAutoRuleazaFaraAprobare) {
  MediuChat m;
  Conversatie c = m.conversatie("scriere", "auto");
  const std::string tinta = m.dosar / "auto.txt";
  apelAPI a;
  a.ID = "x";
  a.Function = {"scrie_fisier", argScrie(tinta, "scris")};
  Evenimente e;
  // Called directly, without going through the model loop; in auto mode the write runs with no
  // event emitted.
  std::string r = m.agent->executaCuPoarta(c, e.emitator(), a);
  EXPECT_TRUE(e.lista().empty());
  EXPECT_EQ(citesteTot(tinta), "scris");
  EXPECT_FALSE(r.empty());

  // In mode "aprobare" a tool that changes nothing runs at once as well.
  Conversatie ca = m.conversatie("scriere", "aprobare");
  apelAPI citire;
  citire.Function = {"citeste_fisier", jsonText(Json{{"cale", tinta}})};
  // A read in approval mode returns the file's content straight away, and still no event is
  // emitted.
  EXPECT_EQ(m.agent->executaCuPoarta(ca, e.emitator(), citire), "scris");
  EXPECT_TRUE(e.lista().empty());
}

TEST(ExecutaCuPoarta, AprobatRespinsExpirat) {
  struct Caz {
    std::string nume;
    Decizii::Decizie decizie;
    bool scris;
  };
  // The third field false means no decision is ever given; that case uses a 50 ms environment
  // instead of 600 s, so the wait ends by expiry.
  for (const auto& caz : std::vector<Caz>{{"aprobat", {true, ""}, true},
                                          {"respins", {false, ""}, false},
                                          {"expirat", {false, "", false}, false}}) {
    SCOPED_TRACE(caz.nume);
    MediuChat m(caz.decizie.raspunde ? 600s : 50ms);
    Conversatie c = m.conversatie("scriere", "aprobare");
    const std::string tinta = m.dosar / "nou.txt";
    m.server.adauga(raspunsApeluri({{"scrie_fisier", argScrie(tinta, "a\nb"), "w1"}}));
    m.server.adauga(raspunsText({"ok"}));
    Evenimente e;
    Decizii d;
    d.decizii = {caz.decizie};
    m.agent->Raspunde(c, d.emitator(m, e));

    // All three cases produce the same events; an expired request ends like a rejected one.
    EXPECT_EQ(e.tipuri(), "unealta,aprobare,rezultat,text,gata");
    auto aprobare = e.deTip("aprobare")[0];
    EXPECT_EQ(aprobare.Unealta, "scrie_fisier");
    EXPECT_EQ(aprobare.Arg, tinta);
    EXPECT_EQ(jsonText(inJson(aprobare)), jsonText(Json{{"tip", "aprobare"},
                                                        {"unealta", "scrie_fisier"},
                                                        {"arg", tinta},
                                                        {"cerere_id", aprobare.CerereID}}));
    ASSERT_EQ(d.vazute.size(), 1u);
    EXPECT_EQ(d.vazute[0].ConvID, c.ID);
    EXPECT_EQ(d.vazute[0].Titlu, "Scriere fișier");
    // The content "a\nb" has two lines, so the request counts two added lines.
    EXPECT_EQ(d.vazute[0].Adaugate, 2);
    EXPECT_EQ(fs::exists(tinta), caz.scris);
    auto rezultat = e.deTip("rezultat")[0].Text;
    if (caz.scris) {
      EXPECT_EQ(citesteTot(tinta), "a\nb");
    } else {
      // The rejection text is both the event's result and the stored tool message, so the model
      // sees why nothing happened.
      EXPECT_EQ(rezultat, "Utilizatorul a respins această acțiune.");
      EXPECT_EQ(m.mesaje(c)[1].Text, "Utilizatorul a respins această acțiune.");
    }
    EXPECT_TRUE(m.poarta.InAsteptare().empty());
  }
}

TEST(ExecutaCuPoarta, DosarPermisSiIesireaPrinPunctPunct) {
  MediuChat m;
  Conversatie c = m.conversatie("scriere", "aprobare");
  const std::string d = (m.dosar / "proiect");
  fs::create_directories(d + "/sub");
  m.server.adauga(raspunsApeluri({{"scrie_fisier", argScrie(d + "/a.txt", "1"), ""}}));
  m.server.adauga(raspunsApeluri({{"scrie_fisier", argScrie(d + "/sub/b.txt", "2"), ""}}));
  m.server.adauga(raspunsApeluri({{"scrie_fisier", argScrie(d + "/sub/../../afara.txt", "3"), ""},
                                  {"ruleaza", jsonText(Json{{"comanda", d + "/x"}}), ""}}));
  m.server.adauga(raspunsText({"ok"}));
  Evenimente e;
  Decizii dec;
  // The first write is approved together with its folder; the way out through ".." and the
  // command are asked again and rejected.
  dec.decizii = {{true, d + "/"}, {false, ""}, {false, ""}};
  m.agent->Raspunde(c, dec.emitator(m, e));
  verificaInchidere(e, "gata");
  ASSERT_EQ(dec.vazute.size(), 3u);
  // The approval covers the whole folder given with the decision, which is why sub/b.txt is
  // written without asking.
  EXPECT_EQ(dec.vazute[0].Tinta, d + "/a.txt");
  // The path with ".." is shown resolved, m.dosar/afara.txt, which lies outside the approved
  // folder and is therefore asked again.
  EXPECT_EQ(dec.vazute[1].Tinta, m.dosar / "afara.txt");
  EXPECT_EQ(dec.vazute[2].Unealta, "ruleaza");
  EXPECT_EQ(citesteTot(d + "/a.txt"), "1");
  EXPECT_EQ(citesteTot(d + "/sub/b.txt"), "2");  // ran without a request
  EXPECT_FALSE(fs::exists(m.dosar / "afara.txt"));
}

TEST(ExecutaCuPoarta, DouaApeluriCuAprobareUnulDupaAltul) {
  MediuChat m;
  Conversatie c = m.conversatie("scriere", "aprobare");
  const std::string f1 = m.dosar / "1.txt", f2 = m.dosar / "2.txt";
  m.server.adauga(raspunsApeluri(
      {{"scrie_fisier", argScrie(f1, "unu"), ""}, {"scrie_fisier", argScrie(f2, "doi"), ""}}));
  m.server.adauga(raspunsText({"ok"}));
  Evenimente e;
  Decizii d;
  d.decizii = {{true, ""}, {true, ""}};
  // The second request appears only once the first was decided and its file written.
  std::vector<bool> primulScrisLaADouaCerere;
  auto baza = d.emitator(m, e);
  // Wraps the deciding emitter to observe the moment the second approval request arrives.
  m.agent->Raspunde(c, [&](const ev& x) {
    if (x.Tip == "aprobare" && d.vazute.size() == 1) {
      primulScrisLaADouaCerere.push_back(fs::exists(f1));
      EXPECT_EQ(m.poarta.InAsteptare().size(), 1u);
    }
    baza(x);
  });
  // One entry means the observation ran exactly once, and at that moment the first file already
  // existed and only one request was pending.
  EXPECT_EQ(primulScrisLaADouaCerere, std::vector<bool>{true});
  EXPECT_EQ(citesteTot(f2), "doi");
}

TEST(Raspunde, ParolaRuleazaSshMascataInUrmaStocata) {
  MediuChat m;
  Conversatie c = m.conversatie("scriere", "aprobare");
  const std::string parola = "parola-secreta-123";
  const std::string argumente = jsonText(Json{
      {"gazda", "127.0.0.1:1"}, {"utilizator", "ion"}, {"parola", parola}, {"comanda", "uptime"}});
  m.server.adauga(raspunsApeluri({{"ruleaza_ssh", argumente, "s1"}}));
  m.server.adauga(raspunsText({"ok"}));
  Evenimente e;
  Decizii d;
  d.decizii = {{true, ""}};
  m.agent->Raspunde(c, d.emitator(m, e));
  verificaInchidere(e, "gata");

  // What the user was shown and what was stored hide the password and its length.
  ASSERT_EQ(d.vazute.size(), 1u);
  EXPECT_EQ(d.vazute[0].Argument["parola"], std::string(mascaParola));
  EXPECT_EQ(jsonText(d.vazute[0].Argument).find(parola), std::string::npos);
  auto stocate = m.mesaje(c);
  ASSERT_GE(stocate.size(), 2u);
  EXPECT_EQ(stocate[0].Unelte.find(parola), std::string::npos);
  auto apeluri = citesteApeluri(stocate[0].Unelte);
  ASSERT_TRUE(apeluri.has_value());
  Json arg = citesteJson((*apeluri)[0].Function.Arguments);
  EXPECT_EQ(arg, (Json{{"gazda", "127.0.0.1:1"},
                       {"utilizator", "ion"},
                       {"parola", std::string(mascaParola)},
                       {"comanda", "uptime"}}));
  for (const auto& s : stocate) EXPECT_EQ(s.Text.find(parola), std::string::npos);
  // The call itself ran with the real arguments, as the model sent them within this answer.
  EXPECT_EQ(m.mesajeTrimise(1)[1]["tool_calls"][0]["function"]["arguments"], argumente);
}

TEST(UrmaApeluri, MascaNuDepindeDeParola) {
  struct Caz {
    std::string argumente, asteptat;
  };
  const std::string masca = jsonText(Json(std::string(mascaParola)));
  // Any non-empty password, even a number, becomes the same mask, so its length is hidden; an
  // empty or absent one is kept; arguments that are not JSON are stored as "{}".
  for (const auto& caz : std::vector<Caz>{
           {R"({"gazda":"h","parola":"a"})", R"({"gazda":"h","parola":)" + masca + "}"},
           {R"({"gazda":"h","parola":"foarte-lunga-parola"})",
            R"({"gazda":"h","parola":)" + masca + "}"},
           {R"({"gazda":"h","parola":""})", R"({"gazda":"h","parola":""})"},
           {R"({"gazda":"h"})", R"({"gazda":"h"})"},
           {R"({"parola":12345})", R"({"parola":)" + masca + "}"},
           {R"(nu e json "parola":"x")", "{}"},
       }) {
    SCOPED_TRACE(caz.argumente);
    apelAPI a;
    a.ID = "i";
    a.Function = {"ruleaza_ssh", caz.argumente};
    auto lista = citesteApeluri(urmaApeluri({a}));
    ASSERT_TRUE(lista.has_value());
    EXPECT_EQ((*lista)[0].Function.Arguments, caz.asteptat);
  }
  // Other tools keep their arguments exactly as the model wrote them.
  apelAPI b;
  b.Function = {"ruleaza", R"({"comanda":"echo","parola":"x"})"};
  // Only ruleaza_ssh is masked; a "parola" key in another tool's arguments passes through
  // unchanged.
  EXPECT_EQ((*citesteApeluri(urmaApeluri({b})))[0].Function.Arguments, b.Function.Arguments);
}

}  // namespace

namespace {

TEST(Raspunde, RaspunsuriInConversatiiDiferiteInAcelasiTimp) {
  MediuChat m;
  // Each request answers with the text of its own last user message.
  m.server.laCerere([](const CerereModel& c) {
    Json j = citesteJson(c.corp);
    return raspunsText({"ecou: ", j["messages"].back()["content"].get<std::string>()});
  });
  constexpr int n = 4;
  std::vector<Conversatie> conv;
  for (int i = 0; i < n; ++i) {
    conv.push_back(m.conversatie("citire"));
    m.mesaj(conv.back(), "user", "mesajul " + std::to_string(i));
  }
  std::vector<Evenimente> ev(n);
  std::vector<std::thread> fire;
  for (int i = 0; i < n; ++i) {
    // i is captured by value so each thread answers its own conversation and writes only its own
    // event list.
    fire.emplace_back([&, i] { m.agent->Raspunde(conv[i], ev[i].emitator()); });
  }
  // The model list may be asked for while answers run.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(m.agent->ModeleDisponibile().ok());
  for (auto& f : fire) f.join();
  for (int i = 0; i < n; ++i) {
    verificaInchidere(ev[i], "gata");
    auto stocate = m.mesaje(conv[i]);
    ASSERT_EQ(stocate.size(), 2u);
    EXPECT_EQ(stocate[1].Text, "ecou: mesajul " + std::to_string(i));
  }
}

TEST(Raspunde, ComandaCuLucruInFundalNuTineRaspunsul) {
  // The shell ends at once; the job it left behind keeps the output pipe open for 30 s.
  MediuChat m;
  Conversatie c = m.conversatie("scriere", "auto");
  // The shell returns after echo, but sleep keeps the inherited output pipe open for 30 s.
  m.server.adauga(raspunsApeluri({{"ruleaza", R"({"comanda":"sleep 30 & echo pornit"})", ""}}));
  m.server.adauga(raspunsText({"Pornit."}));
  Evenimente e;
  const auto inceput = std::chrono::steady_clock::now();
  m.agent->Raspunde(c, e.emitator());
  // Under 5 s proves the executor stops reading when the shell exits rather than waiting for the
  // pipe to close.
  EXPECT_LT(std::chrono::steady_clock::now() - inceput, 5s);
  verificaInchidere(e, "gata");
  auto rezultate = e.deTip("rezultat");
  ASSERT_EQ(rezultate.size(), 1u);
  EXPECT_EQ(rezultate[0].Text, "pornit");
  // The result event shows the trimmed preview "pornit", while the model receives the output
  // whole, with its trailing newline.
  EXPECT_EQ(m.mesajeTrimise(1).back()["content"], "pornit\n");
}

}  // namespace
