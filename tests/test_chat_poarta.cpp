// What a gated call changes is what the user was shown and allowed: arguments the system would
// read differently, symbolic links on the way of a write, and rules made stricter while an
// answer runs. The real gate, executor and store, on a temporary folder with real links.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "util/fisier.h"
#include "util/mediu_chat.h"

namespace {

namespace fs = std::filesystem;

std::string argScrie(const std::string& cale, const std::string& continut) {
  return jsonText(Json{{"cale", cale}, {"continut", continut}});
}

apelAPI apel(const std::string& nume, const std::string& argumente) {
  apelAPI a;
  a.ID = "c";
  a.Function = {nume, argumente};
  return a;
}

// A folder P that the user allowed for writes in this run, a folder AFARA outside it holding
// files worth protecting, and links from P that lead out.
class Legaturi : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(p + "/sub");
    fs::create_directories(afara + "/sub");
    scrieTot(afara + "/bashrc", "secret");
    scrieTot(afara + "/config", "cheie=1");
    fs::create_symlink(afara, p + "/leg");
    fs::create_symlink("../AFARA/sub", p + "/leg2");
    fs::create_symlink(afara + "/config", p + "/config");
    fs::create_symlink(afara + "/lipsa.txt", p + "/gol");
    // The user approves a first write together with its folder.
    Decizii d;
    d.decizii = {{true, p + "/"}};
    Evenimente e;
    ASSERT_EQ(m.agent->executaCuPoarta(c, d.emitator(m, e),
                                       apel("scrie_fisier", argScrie(p + "/prima.txt", "1"))),
              "scris " + p + "/prima.txt (1 octeti)");
    ASSERT_TRUE(m.poarta.EstePermis("scrie_fisier", p + "/alta.txt"));
  }

  // Every request here is answered at once; one left unanswered fails the test within seconds.
  MediuChat m{std::chrono::seconds(3)};
  Conversatie c = m.conversatie("scriere", "aprobare");
  const std::string p = m.dosar / "P";
  const std::string afara = m.dosar / "AFARA";
};

TEST_F(Legaturi, ArgumentCuNulNuScrieSiNuRuleazaNimic) {
  const std::string nul(1, '\0');
  const std::string semn = m.dosar / "rulat";
  struct Caz {
    std::string unealta;
    Json argumente;
    std::string cheie;  // the one named in the refusal
  };
  const Caz cazuri[] = {
      {"scrie_fisier",
       {{"cale", afara + "/bashrc" + nul + "/../../P/nota.txt"}, {"continut", "x"}},
       "cale"},
      {"scrie_fisier", {{"cale", p + "/nota.txt"}, {"continut", "a" + nul + "b"}}, "continut"},
      {"ruleaza", {{"comanda", "touch " + semn + nul + "; true"}}, "comanda"},
      {"ruleaza", {{"comanda", "touch " + semn}, {"shell", "bash" + nul}}, "shell"},
      {"ruleaza_ssh",
       {{"gazda", "127.0.0.1" + nul + ":1"}, {"utilizator", "ion"}, {"comanda", "uptime"}},
       "gazda"},
      {"ruleaza_ssh",
       {{"gazda", "127.0.0.1:1"}, {"utilizator", "ion" + nul}, {"comanda", "uptime"}},
       "utilizator"},
      {"citeste_fisier", {{"cale", afara + "/bashrc" + nul + "/x"}}, "cale"},
  };
  for (const std::string mod : {"aprobare", "auto"}) {
    Conversatie conv = m.conversatie("scriere", mod);
    for (const auto& caz : cazuri) {
      SCOPED_TRACE(mod + " " + caz.unealta + " " + caz.cheie);
      const std::string argumente = jsonText(caz.argumente);
      const std::string refuz =
          "eroare: argumentul \"" + caz.cheie +
          "\" conține caracterul nul (U+0000); nimic nu a fost scris sau rulat";
      // The preview shows the refusal instead of a target.
      const Previzualizare prev = Poarta::PregatesteCerere(caz.unealta, argumente);
      EXPECT_EQ(prev.Tinta, "");
      EXPECT_EQ(prev.Diff, refuz);
      Evenimente e;
      EXPECT_EQ(m.agent->executaCuPoarta(conv, e.emitator(), apel(caz.unealta, argumente)), refuz);
      EXPECT_TRUE(e.lista().empty());
      EXPECT_EQ(m.exec->Executa(caz.unealta, argumente), refuz);
    }
  }
  EXPECT_EQ(citesteTot(afara + "/bashrc"), "secret");
  EXPECT_FALSE(fs::exists(p + "/nota.txt"));
  EXPECT_FALSE(fs::exists(semn));
  EXPECT_TRUE(m.poarta.InAsteptare().empty());
}

TEST_F(Legaturi, ScriereaAjungeExactUndeAFostAratata) {
  struct Caz {
    std::string cale;
    std::string tinta;  // shown to the user; empty: allowed without a request
    Decizii::Decizie decizie;
    std::string rezultat;
  };
  const std::string respins = "Utilizatorul a respins această acțiune.";
  const std::string q = m.dosar / "Q";
  fs::create_directories(q + "/sub");
  // Between the preview and the write, Q/sub becomes a link that leads out.
  auto schimbaInLegatura = [&] {
    fs::remove_all(q + "/sub");
    fs::create_symlink(afara + "/sub", q + "/sub");
  };
  const Caz cazuri[] = {
      {p + "/b.txt", "", {}, "scris " + p + "/b.txt (3 octeti)"},
      {p + "/sub/../c.txt", "", {}, "scris " + p + "/c.txt (3 octeti)"},
      {p + "/leg/nou.txt", afara + "/nou.txt", {false, ""}, respins},
      {p + "/leg2/../bashrc", afara + "/bashrc", {false, ""}, respins},
      {p + "/config", afara + "/config", {false, ""}, respins},
      {p + "/gol", afara + "/lipsa.txt", {false, ""}, respins},
      {q + "/sub/x.txt",
       q + "/sub/x.txt",
       {true, "", true, schimbaInLegatura},
       "eroare: nu pot crea folderul " + q +
           "/sub: o legătură simbolică stă în cale, iar scrierea nu urmează legături"},
      // Approved as shown, the write goes to the file outside, and only there.
      {p + "/config", afara + "/config", {true, ""}, "scris " + afara + "/config (3 octeti)"},
  };
  for (const auto& caz : cazuri) {
    SCOPED_TRACE(caz.cale);
    Decizii d;
    d.decizii = {caz.decizie};
    Evenimente e;
    EXPECT_EQ(m.agent->executaCuPoarta(c, d.emitator(m, e),
                                       apel("scrie_fisier", argScrie(caz.cale, "nou"))),
              caz.rezultat);
    if (caz.tinta.empty()) {
      EXPECT_TRUE(d.vazute.empty());
      continue;
    }
    ASSERT_EQ(d.vazute.size(), 1u);
    EXPECT_EQ(d.vazute[0].Tinta, caz.tinta);
    EXPECT_EQ(e.deTip("aprobare")[0].Arg, caz.tinta);
  }
  EXPECT_EQ(citesteTot(p + "/b.txt"), "nou");
  EXPECT_EQ(citesteTot(p + "/c.txt"), "nou");
  EXPECT_EQ(citesteTot(afara + "/bashrc"), "secret");
  EXPECT_EQ(citesteTot(afara + "/config"), "nou");
  EXPECT_FALSE(fs::exists(afara + "/nou.txt"));
  EXPECT_FALSE(fs::exists(afara + "/lipsa.txt"));
  EXPECT_FALSE(fs::exists(afara + "/sub/x.txt"));
  // The preview was made against the file the link leads to.
  Previzualizare prev = Poarta::PregatesteCerere("scrie_fisier", argScrie(p + "/leg/bashrc", "x"));
  EXPECT_EQ(prev.Diff, "- secret\n+ x\n");
}

// The user makes the conversation stricter while an answer runs: the model's second turn is held
// until the switch is stored, and its write obeys the stricter rules. A looser switch waits for
// the next answer.
TEST(ExecutaCuPoarta, RegulileMaiStricteSeAplicaInRaspunsulCurent) {
  enum class Urmare { Scris, Cerere, Refuzat };
  struct Caz {
    std::string acces, mod;        // when the answer starts
    std::string accesNou, modNou;  // stored while it runs
    Urmare urmare;
  };
  const Caz cazuri[] = {
      {"scriere", "auto", "scriere", "auto", Urmare::Scris},
      {"scriere", "auto", "scriere", "aprobare", Urmare::Cerere},
      {"scriere", "auto", "citire", "auto", Urmare::Refuzat},
      {"scriere", "auto", "citire", "aprobare", Urmare::Refuzat},
      {"scriere", "aprobare", "scriere", "auto", Urmare::Cerere},
      {"citire", "auto", "scriere", "auto", Urmare::Refuzat},
  };
  for (const auto& caz : cazuri) {
    SCOPED_TRACE(caz.acces + "/" + caz.mod + " -> " + caz.accesNou + "/" + caz.modNou);
    MediuChat m;
    Conversatie c = m.conversatie(caz.acces, caz.mod);
    const std::string tinta = m.dosar / "f.txt";
    m.server.adauga(raspunsApeluri({{"listeaza", jsonText(Json{{"cale", m.dosar.cale()}}), ""}}));
    std::atomic<int> cereri{0};
    m.server.laCerere([&](const CerereModel&) {
      if (cereri++ > 0) return raspunsText({"gata"});
      Conversatie schimbata = c;
      schimbata.Acces = caz.accesNou;
      schimbata.Mod = caz.modNou;
      EXPECT_TRUE(m.store->ActualizeazaConv(schimbata).ok());
      return raspunsApeluri({{"scrie_fisier", argScrie(tinta, "x"), ""}});
    });
    Evenimente e;
    Decizii d;
    d.decizii = {{false, ""}};
    m.agent->Raspunde(c, d.emitator(m, e));
    auto rezultate = e.deTip("rezultat");
    ASSERT_EQ(rezultate.size(), 2u) << e.tipuri();
    const std::string scris = rezultate[1].Text;
    switch (caz.urmare) {
      case Urmare::Scris:
        EXPECT_EQ(scris, "scris " + tinta + " (1 octeti)");
        EXPECT_TRUE(d.vazute.empty());
        break;
      case Urmare::Cerere:
        EXPECT_EQ(scris, "Utilizatorul a respins această acțiune.");
        EXPECT_EQ(d.vazute.size(), 1u);
        break;
      case Urmare::Refuzat:
        EXPECT_EQ(scris, "unealta necunoscuta: scrie_fisier");
        EXPECT_TRUE(d.vazute.empty());
        break;
    }
    EXPECT_EQ(fs::exists(tinta), caz.urmare == Urmare::Scris);
  }
}

}  // namespace
