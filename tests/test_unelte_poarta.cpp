// The approval gate: change previews, pending requests, answers, expiry and allowed folders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platforma/cale.h"
#include "unelte.h"
#include "util/fisier.h"
#include "util/mediu.h"

namespace {

using namespace std::chrono_literals;

// Same serialization as the executor tests: the gate's functions take arguments as JSON text.
std::string args(const Json& j) {
  return jsonText(j);
}

// The preview text for a write whose content matches what is on disk, or whose arguments cannot be
// read.
std::string nimicModificat() {
  return "(fără modificări față de conținutul de pe disc)";
}

// Lines are compared by membership: a line that exists on both sides cancels however often and
// wherever it appears. Each occurrence of a line found on only one side is listed, old lines first
// as "- " and then new ones as "+ ". Splitting on "\n" keeps a trailing empty line and keeps any
// CR in the line, so "a\r\n" differs from "a".
TEST(Diferenta, SetDeLinii) {
  struct Caz {
    std::string vechi, nou, text;
    int64_t adaugate, sterse;
  };
  const std::string nimic = "(fără modificări față de conținutul de pe disc)";
  const Caz cazuri[] = {
      {"la fel\n", "la fel\n", nimic, 0, 0},
      {"", "", nimic, 0, 0},
      // A new file: the missing file's single empty line counts as removed unless the new text
      // ends in a line feed (and so has an empty last line too).
      {"", "a\nb", "- \n+ a\n+ b\n", 2, 1},
      {"", "a\nb\n", "+ a\n+ b\n", 2, 0},
      {"a\nb", "b\na", nimic, 0, 0},
      {"a\na\nb", "a\nb\nb", nimic, 0, 0},
      {"a\nx\nx\nb", "a\nb", "- x\n- x\n", 0, 2},
      {"unu\ndoi\n", "doi\ntrei\ntrei\n", "- unu\n+ trei\n+ trei\n", 2, 1},
      {"a\r\nb", "a\nb", "- a\r\n+ a\n", 1, 1},
      {"vechi", "", "- vechi\n+ \n", 1, 1},
      {"ă\xff", "ă", "- ă\xff\n+ ă\n", 1, 1},
  };
  for (const auto& c : cazuri) {
    const Diferenta d = diferenta(c.vechi, c.nou);
    EXPECT_EQ(d.text, c.text) << c.vechi << " -> " << c.nou;
    EXPECT_EQ(d.adaugate, c.adaugate) << c.vechi << " -> " << c.nou;
    EXPECT_EQ(d.sterse, c.sterse) << c.vechi << " -> " << c.nou;
  }
}

// The text is cut at 8000 bytes, but adaugate and sterse still count every line.
TEST(Diferenta, TaiataLa8000DeOctetiCuNumaratoareCompleta) {
  std::string nou, complet;
  for (int i = 0; i < 3000; ++i) {
    const std::string linie = "linia numarul " + std::to_string(i);
    nou += linie + "\n";
    complet += "+ " + linie + "\n";
  }
  const Diferenta d = diferenta("", nou);
  EXPECT_EQ(d.adaugate, 3000);
  EXPECT_EQ(d.sterse, 0);
  EXPECT_EQ(d.text, complet.substr(0, 8000) + "\n…(diff taiat)");

  // Exactly 8000 bytes stay whole.
  const std::string linie(7998, 'x');  // "+ " + 7998 bytes + "\n" is 8001; drop one
  // "+ " plus 7997 bytes plus "\n" is exactly 8000. The final empty line appears on both sides, so
  // there is no "- " line, and nothing is cut.
  const Diferenta exact = diferenta("", std::string(7997, 'y') + "\n");
  EXPECT_EQ(exact.text, "+ " + std::string(7997, 'y') + "\n");
  EXPECT_EQ(exact.text.size(), 8000u);
  const Diferenta peste = diferenta("", linie + "\n");
  EXPECT_EQ(peste.text, ("+ " + linie + "\n").substr(0, 8000) + "\n…(diff taiat)");
}

// A temporary home, so "~" in paths expands to a known folder.
class CuAcasa : public ::testing::Test {
 protected:
  AcasaTemporara acasa;
};

using Pregatire = CuAcasa;

// PregatesteCerere only describes a call; it runs nothing. An SSH target is user@host, and the
// password never appears. A shell shows in the title only when it is a string. A write target is
// the expanded, cleaned path, and its diff compares against what is on disk now. A missing file or
// a folder reads as empty. Any other tool gets its own name as the title and empty fields.
TEST_F(Pregatire, TitluTintaSiPrevizualizare) {
  scrieTot(acasa / "note.txt", "pastrat\nvechi\n");
  const std::string home = acasa.cale().string();
  struct Caz {
    std::string unealta, argumente, titlu, tinta, diff;
    int64_t adaugate, sterse;
  };
  const Caz cazuri[] = {
      {"ruleaza_ssh",
       args({{"gazda", "10.0.0.5:2222"},
             {"utilizator", "ion"},
             {"parola", "secret"},
             {"comanda", "uptime"}}),
       "Comandă prin SSH", "ion@10.0.0.5:2222", "uptime", 0, 0},
      {"ruleaza", args({{"comanda", "ls -la ~"}}), "Comandă în terminal", "ls -la ~", "ls -la ~", 0,
       0},
      {"ruleaza", args({{"comanda", "ls"}, {"shell", "bash"}}), "Comandă în terminal (bash)", "ls",
       "ls", 0, 0},
      {"ruleaza", args({{"comanda", "dir"}, {"shell", "PowerShell"}}),
       "Comandă în terminal (PowerShell)", "dir", "dir", 0, 0},
      {"ruleaza", args({{"comanda", "ls"}, {"shell", 7}}), "Comandă în terminal", "ls", "ls", 0, 0},
      {"scrie_fisier", args({{"cale", "~/note.txt"}, {"continut", "pastrat\nnou\n"}}),
       "Scriere fișier", home + "/note.txt", "- vechi\n+ nou\n", 1, 1},
      {"scrie_fisier", args({{"cale", "~//a/./b/../nou.txt"}, {"continut", "x"}}), "Scriere fișier",
       home + "/a/nou.txt", "- \n+ x\n", 1, 1},
      // A folder cannot be read: it counts as an empty file.
      {"scrie_fisier", args({{"cale", home + "/"}, {"continut", "x\n"}}), "Scriere fișier", home,
       "+ x\n", 1, 0},
      {"scrie_fisier", "nu e json", "Scriere fișier", "", nimicModificat(), 0, 0},
      {"scrie_fisier", "[1,2]", "Scriere fișier", "", nimicModificat(), 0, 0},
      {"citeste_fisier", args({{"cale", "/etc/passwd"}}), "citeste_fisier", "", "", 0, 0},
      {"ceva", "{}", "ceva", "", "", 0, 0},
  };
  for (const auto& c : cazuri) {
    const Previzualizare p = Poarta::PregatesteCerere(c.unealta, c.argumente);
    EXPECT_EQ(p.Titlu, c.titlu) << c.argumente;
    EXPECT_EQ(p.Tinta, c.tinta) << c.argumente;
    EXPECT_EQ(p.Diff, c.diff) << c.argumente;
    EXPECT_EQ(p.Adaugate, c.adaugate) << c.argumente;
    EXPECT_EQ(p.Sterse, c.sterse) << c.argumente;
  }
}

// Only for ruleaza_ssh, a non-empty "parola" of any type becomes eight asterisks, so its length is
// hidden. An empty password stays as it is, and key order is kept. Arguments that are not a JSON
// object come back as "{}".
TEST(ArgumenteMascate, ParolaNuSeVedeNiciCaLungime) {
  struct Caz {
    std::string unealta, argumente, asteptat;
  };
  const std::string masca = R"("parola":"********")";
  const Caz cazuri[] = {
      {"ruleaza_ssh", R"({"gazda":"h","parola":"s3cret","comanda":"ls"})",
       R"({"gazda":"h",)" + masca + R"(,"comanda":"ls"})"},
      {"ruleaza_ssh", R"({"parola":"o parola mult mai lunga decat masca"})", "{" + masca + "}"},
      {"ruleaza_ssh", R"({"parola":123456})", "{" + masca + "}"},
      {"ruleaza_ssh", R"({"parola":""})", R"({"parola":""})"},
      {"ruleaza_ssh", R"({"gazda":"h"})", R"({"gazda":"h"})"},
      {"ruleaza", R"({"comanda":"x","parola":"p"})", R"({"comanda":"x","parola":"p"})"},
      {"ruleaza_ssh", "parola: s3cret", "{}"},
      {"ruleaza_ssh", R"(["s3cret"])", "{}"},
      {"ruleaza_ssh", "", "{}"},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(jsonText(argumenteMascate(c.unealta, c.argumente)), c.asteptat) << c.argumente;
  }
}

// A request with a fresh ID, stamped with the current time. raspuns stays null until the request
// is registered.
CerereAprobare cerere(const std::string& unealta, const std::string& tinta) {
  CerereAprobare c;
  c.ID = uuidNou();
  c.ConvID = "conv";
  c.Unealta = unealta;
  c.Tinta = tinta;
  c.Ceruta = Timp::Acum();
  return c;
}

// Cere registers the request before calling the announcement callback, so InAsteptare inside the
// callback already sees it. An answer given there settles Cere. Afterwards the request is gone, so
// a second answer returns false.
TEST(Poarta, AnuntulVineDupaInregistrare) {
  Poarta poarta;
  for (const bool decizie : {true, false}) {
    auto c = cerere("ruleaza", "ls");
    const bool rezultat = poarta.Cere(c, [&] {
      // The page asks for the pending requests as soon as it hears of one: it must be there.
      const auto lista = poarta.InAsteptare();
      ASSERT_EQ(lista.size(), 1u);
      EXPECT_EQ(lista[0].ID, c.ID);
      EXPECT_EQ(lista[0].raspuns, nullptr);
      EXPECT_TRUE(poarta.Raspunde(c.ID, decizie, ""));
    });
    EXPECT_EQ(rezultat, decizie);
    EXPECT_TRUE(poarta.InAsteptare().empty());
    EXPECT_FALSE(poarta.Raspunde(c.ID, true, "")) << "a second answer has no effect";
  }
  EXPECT_FALSE(poarta.Raspunde("nu-exista", true, ""));
  EXPECT_FALSE(poarta.Raspunde("", false, ""));
}

// Two threads block in Cere at the same time. Answering them in the opposite order still gives
// each thread its own decision.
TEST(Poarta, RaspunsDinAltFirDeExecutie) {
  Poarta poarta;
  auto a = cerere("ruleaza", "a");
  auto b = cerere("scrie_fisier", "/tmp/b");
  std::atomic<int> rezultatA{-1}, rezultatB{-1};
  std::thread firA([&] { rezultatA = poarta.Cere(a); });
  std::thread firB([&] { rezultatB = poarta.Cere(b); });
  // Wait (without a deadline of our own: ctest's time-out guards the run) for both to be pending.
  while (poarta.InAsteptare().size() < 2) std::this_thread::yield();
  EXPECT_TRUE(poarta.Raspunde(b.ID, false, ""));
  EXPECT_TRUE(poarta.Raspunde(a.ID, true, ""));
  firA.join();
  firB.join();
  EXPECT_EQ(rezultatA, 1);
  EXPECT_EQ(rezultatB, 0);
}

// After 20 ms with no answer, Cere returns false and drops the request. A late approval is
// refused, and its folder grants nothing.
TEST(Poarta, CerereaExpiraCaRespingere) {
  Poarta poarta(20ms);
  auto c = cerere("scrie_fisier", "/tmp/x");
  std::string vazut;
  EXPECT_FALSE(poarta.Cere(c, [&] { vazut = poarta.InAsteptare().at(0).ID; }));
  EXPECT_EQ(vazut, c.ID);
  EXPECT_TRUE(poarta.InAsteptare().empty());
  EXPECT_FALSE(poarta.Raspunde(c.ID, true, "/tmp/"));
  EXPECT_FALSE(poarta.EstePermis("scrie_fisier", "/tmp/y"));
}

TEST(Poarta, InregistrareSiAsteptareSeparate) {
  Poarta poarta;
  auto c = cerere("ruleaza_ssh", "ion@h");
  EXPECT_EQ(c.raspuns, nullptr);
  // Registration sets the request's raspuns, which Asteapta later waits on. An answer that arrives
  // before Asteapta is not lost.
  poarta.Inregistreaza(c);
  ASSERT_NE(c.raspuns, nullptr);
  EXPECT_TRUE(poarta.Raspunde(c.ID, true, ""));
  EXPECT_TRUE(poarta.Asteapta(c));
  // A request that was never registered is a rejection, not a hang.
  EXPECT_FALSE(poarta.Asteapta(cerere("ruleaza", "x")));
}

// Requests registered as 2, 0, 1 with times offset by that many seconds are listed as 0, 1, 2. The
// list is ordered by Ceruta, not by registration order.
TEST(Poarta, InAsteptareInOrdineaCererii) {
  Poarta poarta;
  EXPECT_TRUE(poarta.InAsteptare().empty());
  const auto baza = Timp::Acum();
  std::vector<std::string> asteptat(3);
  for (const int i : {2, 0, 1}) {
    auto c = cerere("ruleaza", std::to_string(i));
    c.Ceruta = baza;
    c.Ceruta.clipa += std::chrono::seconds(i);
    asteptat[i] = c.ID;
    poarta.Inregistreaza(c);
  }
  std::vector<std::string> ids;
  for (const auto& c : poarta.InAsteptare()) ids.push_back(c.ID);
  EXPECT_EQ(ids, asteptat);
  for (const auto& id : ids) EXPECT_TRUE(poarta.Raspunde(id, false, ""));
}

TEST(Poarta, DosarCareCuprindeTintaEstePermis) {
  Poarta poarta;
  auto c = cerere("scrie_fisier", "/home/u/proiect/sub/f.txt");
  poarta.Inregistreaza(c);
  // The folder is cleaned before it is stored: "sub/../" reduces to /home/u/proiect/. Later writes
  // anywhere under it are allowed.
  EXPECT_TRUE(poarta.Raspunde(c.ID, true, "/home/u/proiect/sub/../"));
  EXPECT_TRUE(poarta.Asteapta(c));
  EXPECT_TRUE(poarta.EstePermis("scrie_fisier", "/home/u/proiect/alt/g.txt"));
  EXPECT_FALSE(poarta.EstePermis("scrie_fisier", "/home/u/altul/g.txt"));
}

// A folder is granted only with an approval of scrie_fisier whose cleaned folder contains the
// target. Every call here still returns the decision itself.
TEST(Poarta, DosarPermisDoarPentruScriereaAprobataDinEl) {
  Poarta poarta;
  const std::string d = "/home/u/proiect";
  auto raspunde = [&](const std::string& unealta, const std::string& tinta, bool ok,
                      const std::string& folder) {
    auto c = cerere(unealta, tinta);
    poarta.Inregistreaza(c);
    EXPECT_TRUE(poarta.Raspunde(c.ID, ok, folder));
    EXPECT_EQ(poarta.Asteapta(c), ok);  // the decision applies whatever the folder
  };
  // None of these allow anything: a rejection, another tool, a folder that does not hold the
  // target, or no folder at all.
  raspunde("scrie_fisier", d + "/f.txt", false, d + "/");
  raspunde("ruleaza", d + "/f.txt", true, d + "/");
  raspunde("ruleaza_ssh", d, true, d + "/");
  raspunde("scrie_fisier", d + "/f.txt", true, "/etc/");
  // A "folder" equal to the target file itself does not hold it.
  raspunde("scrie_fisier", d + "/f.txt", true, d + "/f.txt");
  raspunde("scrie_fisier", d + "/f.txt", true, "");
  // This cleans to /home/u/altul/, which does not hold the target.
  raspunde("scrie_fisier", d + "/f.txt", true, d + "/sub/../../altul/");
  EXPECT_FALSE(poarta.EstePermis("scrie_fisier", d + "/g.txt"));
  EXPECT_FALSE(poarta.EstePermis("scrie_fisier", "/etc/passwd"));

  // The folder shown with the request, in any spelling that cleans to it.
  raspunde("scrie_fisier", d + "/f.txt", true, d + "//./");
  struct Caz {
    std::string unealta, tinta;
    bool permis;
  };
  // Containment is checked on cleaned paths, component by component. ".." escapes, the sibling
  // "proiectx" and the empty path fail, and the tool name must match exactly.
  const Caz cazuri[] = {
      {"scrie_fisier", d + "/f.txt", true},
      {"scrie_fisier", d + "/sub/adanc/g.txt", true},
      {"scrie_fisier", d + "//sub/./h.txt", true},
      {"scrie_fisier", d + "/../secret.txt", false},
      {"scrie_fisier", d + "/sub/../../x", false},
      {"scrie_fisier", d + "x/f.txt", false},
      {"scrie_fisier", "/home/u/proiectx", false},
      {"scrie_fisier", "/home/u/f.txt", false},
      {"scrie_fisier", "", false},
      {"ruleaza", d + "/f.txt", false},
      {"ruleaza_ssh", d + "/f.txt", false},
      {"Scrie_fisier", d + "/f.txt", false},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(poarta.EstePermis(c.unealta, c.tinta), c.permis) << c.unealta << " " << c.tinta;
  }
}

TEST_F(Pregatire, ScriereaInDosarulPermisCuTildaSiIesireaPrinPuncte) {
  Poarta poarta;
  const std::string home = acasa.cale().string();
  // Targets come from PregatesteCerere, so "~" and ".." forms are expanded and cleaned the same
  // way as the granted folder before they are compared.
  auto pregatire = [](const std::string& cale) {
    return Poarta::PregatesteCerere("scrie_fisier", args({{"cale", cale}, {"continut", "x"}}));
  };
  const auto p = pregatire("~/docs/f.txt");
  auto c = cerere("scrie_fisier", p.Tinta);
  poarta.Inregistreaza(c);
  // The folder granted is the target's parent with a trailing slash, which cleans to the folder
  // itself.
  EXPECT_TRUE(poarta.Raspunde(c.ID, true, dosarParinte(p.Tinta) + "/"));
  EXPECT_TRUE(poarta.Asteapta(c));
  EXPECT_TRUE(poarta.EstePermis("scrie_fisier", pregatire("~/docs/alt/g.txt").Tinta));
  EXPECT_TRUE(poarta.EstePermis("scrie_fisier", pregatire(home + "/docs/h.txt").Tinta));
  EXPECT_FALSE(poarta.EstePermis("scrie_fisier", pregatire("~/docs/../h.txt").Tinta));
  EXPECT_FALSE(poarta.EstePermis("scrie_fisier", pregatire("~/docsx/h.txt").Tinta));
}

// The stored arguments are already masked and are nested as an object. The invalid byte in the
// diff is replaced when the JSON is written. The request time is written in RFC 3339 form with its
// offset.
TEST(Poarta, FormaJson) {
  CerereAprobare c;
  c.ID = "id-1";
  c.ConvID = "conv-1";
  c.Unealta = "ruleaza_ssh";
  c.Argument = argumenteMascate("ruleaza_ssh", R"({"gazda":"h","parola":"p","comanda":"ls"})");
  c.Titlu = "Comandă prin SSH";
  c.Tinta = "ion@h";
  c.Diff = "ls \xff";
  c.Ceruta = *citesteTimp("2025-03-14 10:22:33.5 +0200 EET");
  EXPECT_EQ(jsonText(inJson(c)),
            R"({"id":"id-1","conv_id":"conv-1","unealta":"ruleaza_ssh",)"
            R"("argument":{"gazda":"h","parola":"********","comanda":"ls"},)"
            R"("titlu":"Comandă prin SSH","tinta":"ion@h","diff":"ls �","adaugate":0,)"
            R"("sterse":0,"ceruta":"2025-03-14T10:22:33.5+02:00"})");
}

}  // namespace
