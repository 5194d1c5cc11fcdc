// Stopping a running answer wherever it waits, against the fake model server, real commands and
// the real gate; what is stored afterwards and what the next request's history holds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "retea.h"
#include "util/mediu_chat.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Ceas = std::chrono::steady_clock;

// Waits up to 30 s for `gata`; true when it came.
template <typename F>
bool asteapta(F gata) {
  const auto termen = Ceas::now() + 30s;
  while (!gata()) {
    if (Ceas::now() > termen) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// An answer on a thread of its own, stopped by the test once it has reached the point to test.
struct RaspunsOprit {
  MediuChat& m;
  Conversatie conv;
  Evenimente e;
  SemnalOprire oprire;
  std::future<void> sfarsit;

  RaspunsOprit(MediuChat& m, Conversatie c) : m(m), conv(std::move(c)) {
    sfarsit = std::async(std::launch::async,
                         [this] { this->m.agent->Raspunde(conv, e.emitator(), &oprire); });
  }
  // Stops it and checks that it ends with "oprit" alone, well within the second it has.
  void opreste() {
    EXPECT_TRUE(oprire.Opreste());
    ASSERT_EQ(sfarsit.wait_for(5s), std::future_status::ready) << e.tipuri();
    EXPECT_EQ(e.lista().back().Tip, "oprit") << e.tipuri();
    EXPECT_EQ(e.deTip("oprit").size(), 1u) << e.tipuri();
    EXPECT_TRUE(e.deTip("gata").empty()) << e.tipuri();
    EXPECT_TRUE(e.deTip("eroare").empty()) << e.tipuri();
  }
};

// Every call of the assistant messages in a request's history has a tool message answering it.
void fiecareApelAreRezultat(const Json& mesaje) {
  std::vector<std::string> cerute, raspunse;
  for (const auto& m : mesaje) {
    if (m["role"] == "assistant" && m.contains("tool_calls"))
      for (const auto& a : m["tool_calls"]) cerute.push_back(a["id"]);
    if (m["role"] == "tool") raspunse.push_back(m["tool_call_id"]);
  }
  EXPECT_FALSE(cerute.empty());
  EXPECT_EQ(cerute, raspunse);
}

TEST(Oprire, InTimpCeTextulCurge) {
  MediuChat m;
  Conversatie c = m.conversatie();
  m.mesaj(c, "user", "povestește");
  RaspunsModel curgere;
  curgere.bucati = {flux::rol(), flux::text("Era "), flux::text("odată")};
  curgere.tineDeschis = true;
  m.server.adauga(curgere);

  RaspunsOprit r(m, c);
  ASSERT_TRUE(asteapta([&] { return r.e.deTip("text").size() == 2; }));
  r.opreste();
  // The request was aborted: the server sees its connection closed.
  EXPECT_TRUE(asteapta([&] { return m.server.inchideri() == 1; }));

  // The text that was shown is stored as the step's message and goes into the next history.
  auto mesaje = m.mesaje(c);
  ASSERT_EQ(mesaje.size(), 2u);
  EXPECT_EQ(mesaje[1].Rol, "assistant");
  EXPECT_EQ(mesaje[1].Text, "Era odată");
  EXPECT_EQ(mesaje[1].Unelte, "");
  m.mesaj(c, "user", "continuă");
  m.server.adauga(raspunsText({"Gata."}));
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  EXPECT_EQ(e.lista().back().Tip, "gata");
  const Json trimise = m.mesajeTrimise(1);
  ASSERT_EQ(trimise.size(), 4u);
  EXPECT_EQ(trimise[2]["role"], "assistant");
  EXPECT_EQ(trimise[2]["content"], "Era odată");
}

TEST(Oprire, InTimpCeSosescApelurileSePastreazaDoarCeleIntregi) {
  // The first call arrived whole, the second only in part: the first is stored with the text and
  // answered with the stop text, the second is dropped.
  MediuChat m;
  Conversatie c = m.conversatie();
  m.mesaj(c, "user", "listează");
  RaspunsModel curgere;
  curgere.bucati = {flux::rol(), flux::text("Mă uit."),
                    flux::apeluri({{0, "a1", "listeaza", std::string(R"({"cale":"."})")}}),
                    flux::apeluri({{1, "a2", "citeste_fisier", std::string(R"({"cale":)")}})};
  curgere.tineDeschis = true;
  m.server.adauga(curgere);

  RaspunsOprit r(m, c);
  ASSERT_TRUE(asteapta([&] { return r.e.deTip("unealta").size() == 2; }));
  r.opreste();
  auto mesaje = m.mesaje(c);
  ASSERT_EQ(mesaje.size(), 3u);
  EXPECT_EQ(mesaje[1].Text, "Mă uit.");
  auto apeluri = citesteApeluri(mesaje[1].Unelte);
  ASSERT_TRUE(apeluri.has_value());
  ASSERT_EQ(apeluri->size(), 1u);
  EXPECT_EQ((*apeluri)[0].ID, "a1");
  EXPECT_EQ(mesaje[2].Rol, "tool");
  EXPECT_EQ(mesaje[2].Text, "oprit de utilizator");
}

TEST(Oprire, InTimpCeRuleazaOComanda) {
  MediuChat m;
  Conversatie c = m.conversatie("scriere", "auto");
  m.mesaj(c, "user", "așteaptă");
  const std::string fisierGrup = m.dosar / "grup";
  m.server.adauga(raspunsApeluri(
      {{"ruleaza", jsonText(Json{{"comanda", "echo $$ > " + fisierGrup + "; sleep 30"}}), "r1"},
       {"listeaza", R"({"cale":"."})", "r2"}}));

  RaspunsOprit r(m, c);
  pid_t grup = 0;
  ASSERT_TRUE(asteapta([&] {
    std::ifstream f(fisierGrup);
    return static_cast<bool>(f >> grup);
  }));
  EXPECT_TRUE(grupulAreMembri(grup));
  r.opreste();
  // The command's whole group is gone within 3 s.
  const auto termen = Ceas::now() + 3s;
  while (grupulAreMembri(grup) && Ceas::now() < termen) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(grupulAreMembri(grup));

  // The running call and the one that never ran both have the stop text as their result, so the
  // next request answers every call.
  auto mesaje = m.mesaje(c);
  ASSERT_EQ(mesaje.size(), 4u);
  EXPECT_EQ(mesaje[2].Text, "oprit de utilizator");
  EXPECT_EQ(mesaje[3].Text, "oprit de utilizator");
  m.mesaj(c, "user", "bine");
  m.server.adauga(raspunsText({"Bine."}));
  Evenimente e;
  m.agent->Raspunde(c, e.emitator());
  fiecareApelAreRezultat(m.mesajeTrimise(1));
}

TEST(Oprire, InTimpCeAsteaptaAprobarea) {
  MediuChat m;
  Conversatie c = m.conversatie("scriere", "aprobare");
  m.mesaj(c, "user", "scrie");
  const std::string tinta = m.dosar / "nou.txt";
  m.server.adauga(
      raspunsApeluri({{"scrie_fisier", jsonText(Json{{"cale", tinta}, {"continut", "x"}}), "s1"}}));

  RaspunsOprit r(m, c);
  ASSERT_TRUE(asteapta([&] { return !r.e.deTip("aprobare").empty(); }));
  ASSERT_EQ(m.poarta.InAsteptare().size(), 1u);
  r.opreste();
  // The request is withdrawn: an answer to it now finds nothing, and nothing is written.
  EXPECT_TRUE(m.poarta.InAsteptare().empty());
  EXPECT_FALSE(m.poarta.Raspunde(r.e.deTip("aprobare")[0].CerereID, true, ""));
  EXPECT_FALSE(fs::exists(tinta));
  auto mesaje = m.mesaje(c);
  ASSERT_EQ(mesaje.size(), 3u);
  EXPECT_EQ(mesaje[2].Text, "oprit de utilizator");
}

TEST(Oprire, InainteDePrimulPasNuTrimiteNimic) {
  MediuChat m;
  Conversatie c = m.conversatie();
  m.mesaj(c, "user", "salut");
  SemnalOprire oprire;
  oprire.Opreste();
  Evenimente e;
  m.agent->Raspunde(c, e.emitator(), &oprire);
  EXPECT_EQ(e.tipuri(), "oprit");
  EXPECT_TRUE(m.server.cereri().empty());
  EXPECT_EQ(m.mesaje(c).size(), 1u);
}

TEST(Oprire, TransferurileWebSeIntrerup) {
  // A page or a results page that stops sending: the stop ends the tool at once and closes the
  // connection.
  struct Caz {
    std::string nume;
    std::function<std::string(const std::string& adresa, const SemnalOprire*)> unealta;
  };
  const Caz cazuri[] = {
      {"deschide_pagina",
       [](const std::string& a, const SemnalOprire* o) {
         return DeschidePagina(a + "/p", timeoutPagina, o);
       }},
      {"cauta_web",
       [](const std::string& a, const SemnalOprire* o) {
         return CautaWeb("x", a + "/p", timeoutCautare, o);
       }},
  };
  for (const auto& caz : cazuri) {
    ServerModel server;
    server.ruta("/p", [](const CerereModel&) {
      RaspunsModel r;
      // Not a text type: the server would compress a text body and hold its small writes back.
      r.tip = "application/octet-stream";
      r.bucati = {"<html><body>început"};
      r.tineDeschis = true;
      return r;
    });
    SemnalOprire oprire;
    auto rezultat =
        std::async(std::launch::async, [&] { return caz.unealta(server.adresa(), &oprire); });
    ASSERT_TRUE(asteapta([&] { return server.tinute() == 1; })) << caz.nume;
    oprire.Opreste();
    ASSERT_EQ(rezultat.wait_for(5s), std::future_status::ready) << caz.nume;
    EXPECT_EQ(rezultat.get(), "oprit de utilizator") << caz.nume;
    EXPECT_TRUE(asteapta([&] { return server.inchideri() == 1; })) << caz.nume;
  }
}

}  // namespace
