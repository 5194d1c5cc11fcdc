// Sources, fragments and the fragment search.
#include <algorithm>
#include <chrono>
#include <fstream>

#include "util/store_comun.h"

namespace {

using namespace std::chrono;

// A source named nume with path ~/nume, active unless told otherwise and with no indexing time.
Sursa sursa(const std::string& id, const std::string& nume, bool activa = true) {
  Sursa s;
  s.ID = id;
  s.Nume = nume;
  s.Tip = "folder";
  s.Cale = "~/" + nume;
  s.Colectie = "general";
  s.Descriere = "despre " + nume;
  s.Activa = activa;
  s.Stare = "nou";
  s.Detalii = "";
  return s;
}

// Sorted, so comparisons do not depend on the order the search returns.
std::vector<std::string> texte(const std::vector<Potrivire>& v) {
  std::vector<std::string> r;
  for (const auto& p : v) r.push_back(p.Text);
  std::sort(r.begin(), r.end());
  return r;
}

using Surse = StoreTest;

TEST_F(Surse, AdaugaListeazaActualizeaza) {
  EXPECT_TRUE(s->Surse()->empty());
  Sursa a = sursa("a", "Note");
  ASSERT_TRUE(s->AdaugaSursa(a).ok());
  // A repeated id fails with SQLite's constraint message.
  EXPECT_EQ(s->AdaugaSursa(a).eroare(), "UNIQUE constraint failed: surse.id");
  // An unset Indexata is stored as NULL while an empty Detalii is stored as text.
  EXPECT_EQ(valoareBruta(cale, "SELECT typeof(indexata) FROM surse"), "null");
  EXPECT_EQ(valoareBruta(cale, "SELECT typeof(detalii) FROM surse"), "text");

  auto lista = s->Surse();
  ASSERT_TRUE(lista.ok()) << lista.eroare();
  ASSERT_EQ(lista->size(), 1u);
  // With no indexing time the JSON has no indexata key at all.
  EXPECT_EQ(jsonText(inJson((*lista)[0])),
            R"({"id":"a","nume":"Note","tip":"folder","cale":"~/Note","colectie":"general",)"
            R"("descriere":"despre Note","activa":true,"stare":"nou","detalii":"","fragmente":0,)"
            R"("octeti":0})");

  // After indexing the time is there; tip and cale never change.
  Sursa b = (*lista)[0];
  b.Nume = "Notițe";
  b.Tip = "fisier";
  b.Cale = "/altundeva";
  b.Activa = false;
  b.Stare = "indexat";
  b.Detalii = "3 fișiere";
  b.Fragmente = 12;
  // 5 << 40 is 5497558138880 bytes, past 32 bits, so the count must be stored as 64-bit.
  b.Octeti = int64_t{5} << 40;
  Timp t;
  // 08:00:00.0000015 UTC at an offset of 10800 s (+03:00) is shown as 11:00:00.0000015+03:00,
  // nanoseconds kept.
  t.clipa = sys_days(year{2025} / 3 / 14) + hours(8) + nanoseconds(1500);
  t.decalaj = 10800;
  t.zona = "EEST";
  b.Indexata = t;
  ASSERT_TRUE(s->ActualizeazaSursa(b).ok());
  Sursa citita = (*s->Surse())[0];
  EXPECT_EQ(citita.Nume, "Notițe");
  EXPECT_EQ(citita.Tip, "folder");
  EXPECT_EQ(citita.Cale, "~/Note");
  EXPECT_FALSE(citita.Activa);
  EXPECT_EQ(citita.Octeti, int64_t{5} << 40);
  ASSERT_TRUE(citita.Indexata.has_value());
  EXPECT_EQ(*citita.Indexata, t);
  EXPECT_EQ(inJson(citita)["indexata"], "2025-03-14T11:00:00.0000015+03:00");

  // Back to no time: NULL again. An unknown id is not an error.
  citita.Indexata.reset();
  ASSERT_TRUE(s->ActualizeazaSursa(citita).ok());
  EXPECT_FALSE(inJson((*s->Surse())[0]).contains("indexata"));
  EXPECT_TRUE(s->ActualizeazaSursa(sursa("fantoma", "x")).ok());
  EXPECT_EQ(s->Surse()->size(), 1u);
}

TEST_F(Surse, OrdineaPeOcteti) {
  for (const char* nume : {"zebra", "Ziar", "ăla", "Arhivă", "alfa", "Știri", "beta", "B"})
    ASSERT_TRUE(s->AdaugaSursa(sursa(nume, nume)).ok());
  std::vector<std::string> ordine;
  auto surse = s->Surse();
  ASSERT_TRUE(surse.ok());
  for (const auto& x : *surse) ordine.push_back(x.Nume);
  // Sorted by plain byte comparison: uppercase ASCII before lowercase, and names starting with a
  // multi-byte UTF-8 letter, ă then Ș, after every ASCII name.
  EXPECT_EQ(ordine, (std::vector<std::string>{"Arhivă", "B", "Ziar", "alfa", "beta", "zebra", "ăla",
                                              "Știri"}));
}

TEST_F(Surse, DescriereaNulaSeCitesteGoala) {
  ASSERT_TRUE(s->AdaugaSursa(sursa("a", "a")).ok());
  ASSERT_TRUE(s->AdaugaFragment("a", "f.txt", "ceva").ok());
  ASSERT_EQ(sqlBrut(cale, "UPDATE surse SET descriere=NULL"), "");
  // A NULL descriere reads as an empty string both in the list and in search hits.
  EXPECT_EQ((*s->Surse())[0].Descriere, "");
  EXPECT_EQ((*s->CautaFragmente("ceva", 8))[0].Descriere, "");
}

TEST_F(Surse, CautareaCuLikeSiLimita) {
  ASSERT_TRUE(s->AdaugaSursa(sursa("a", "Activa")).ok());
  ASSERT_TRUE(s->AdaugaSursa(sursa("o", "Oprita", false)).ok());
  const std::pair<std::string, std::string> fragmente[] = {
      {"docs/RAPORT.md", "venituri pe trimestrul I"},
      {"docs/note.txt", "100% sigur"},
      {"docs/cost.txt", "cost 1000 lei"},
      {"docs/cheltuieli.txt", "Țară și ȘCOALĂ"},
      {"docs/a_b.txt", "axb"},
  };
  for (const auto& [c, t] : fragmente) ASSERT_TRUE(s->AdaugaFragment("a", c, t).ok());
  // A fragment of an inactive source is never a hit either.
  ASSERT_TRUE(s->AdaugaFragment("o", "ascuns.txt", "venituri ascunse").ok());
  // A fragment whose source is gone is never a hit.
  ASSERT_TRUE(s->AdaugaFragment("disparuta", "x.txt", "venituri orfane").ok());

  struct Caz {
    std::string cautare;
    std::vector<std::string> gasite;
  };
  // Each query is matched against both the path and the text of fragments from active sources, and
  // a fragment is listed once even when both match, as with a_b.
  const Caz cazuri[] = {
      {"venituri", {"venituri pe trimestrul I"}},
      {"raport", {"venituri pe trimestrul I"}},  // ASCII letters fold: found in the path
      {"VENITURI", {"venituri pe trimestrul I"}},
      {"ț", {}},  // only the capital Ț is stored; other letters do not fold
      {"Ț", {"Țară și ȘCOALĂ"}},
      {"școală", {}},
      {"100%", {"100% sigur", "cost 1000 lei"}},  // "%" matches any run
      {"a_b", {"axb"}},                           // "_" matches one character
      {"c_st", {"cost 1000 lei"}},
      {"nimic", {}},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.cautare);
    auto r = s->CautaFragmente(c.cautare, -1);
    ASSERT_TRUE(r.ok()) << r.eroare();
    auto asteptat = c.gasite;
    std::sort(asteptat.begin(), asteptat.end());
    EXPECT_EQ(texte(*r), asteptat);
  }

  // The hit carries the source's name, description and path as radacina, plus the fragment's own
  // path and text.
  auto p = s->CautaFragmente("trimestrul", 8);
  ASSERT_EQ(p->size(), 1u);
  EXPECT_EQ(jsonText(inJson((*p)[0])),
            R"({"sursa":"Activa","descriere":"despre Activa","radacina":"~/Activa",)"
            R"("cale":"docs/RAPORT.md","text":"venituri pe trimestrul I"})");

  // An empty query matches every fragment of every active source; the limit holds.
  EXPECT_EQ(s->CautaFragmente("", -1)->size(), 5u);
  // A negative limit means no limit, whatever its value; zero returns nothing.
  EXPECT_EQ(s->CautaFragmente("", -7)->size(), 5u);
  EXPECT_EQ(s->CautaFragmente("", 3)->size(), 3u);
  EXPECT_EQ(s->CautaFragmente("", 0)->size(), 0u);
  // Inactive and orphaned fragments still count.
  EXPECT_EQ(s->NrFragmente(), 7);
}

TEST_F(Surse, LimitaDeOptDinDouazeci) {
  ASSERT_TRUE(s->AdaugaSursa(sursa("a", "a")).ok());
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(
        s->AdaugaFragment("a", "f" + std::to_string(i), "potrivire " + std::to_string(i)).ok());
  // The limit cuts 20 matches to 8; a limit above the match count returns them all.
  EXPECT_EQ(s->CautaFragmente("potrivire", 8)->size(), 8u);
  EXPECT_EQ(s->CautaFragmente("potrivire", 100)->size(), 20u);
}

TEST_F(Surse, StergereaIaFragmentele) {
  ASSERT_TRUE(s->AdaugaSursa(sursa("a", "a")).ok());
  ASSERT_TRUE(s->AdaugaSursa(sursa("b", "b")).ok());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s->AdaugaFragment("a", "f", "text a").ok());
    ASSERT_TRUE(s->AdaugaFragment("b", "f", "text b").ok());
  }
  EXPECT_EQ(s->NrFragmente(), 6);
  // Deleting a source removes its fragments; deleting only the fragments keeps the source.
  ASSERT_TRUE(s->StergeSursa("a").ok());
  EXPECT_EQ(s->NrFragmente(), 3);
  EXPECT_EQ(s->Surse()->size(), 1u);
  ASSERT_TRUE(s->StergeFragmente("b").ok());
  EXPECT_EQ(s->NrFragmente(), 0);
  EXPECT_EQ(s->Surse()->size(), 1u);
  EXPECT_TRUE(s->StergeSursa("necunoscuta").ok());
  // Fragment ids are never reused.
  ASSERT_TRUE(s->AdaugaFragment("b", "f", "nou").ok());
  // Six fragments got ids 1 to 6 and were all deleted, yet the next one gets 7.
  EXPECT_EQ(valoareBruta(cale, "SELECT id FROM fragmente"), "7");
}

TEST_F(Surse, TiparPreaLung) {
  ASSERT_TRUE(s->AdaugaSursa(sursa("a", "a")).ok());
  ASSERT_TRUE(s->AdaugaFragment("a", "f", "text").ok());
  // 50001 bytes exceeds SQLite's default LIKE pattern length limit of 50000, so the search fails
  // with SQLite's message.
  auto r = s->CautaFragmente(std::string(50001, 'x'), 8);
  EXPECT_EQ(r.eroare(), "LIKE or GLOB pattern too complex");
  // The failure does not spoil the store: the next search works.
  EXPECT_TRUE(s->CautaFragmente("text", 8).ok());
}

TEST_F(Surse, RandurileStricate) {
  ASSERT_TRUE(s->AdaugaSursa(sursa("a", "a")).ok());
  struct Caz {
    std::string sql;
    std::string fragmentEroare;
  };
  // activa must be 0 or 1, so 2 and the text 'da' fail; the others are an unparseable time, a NULL
  // count, a text byte count and a NULL state.
  const Caz cazuri[] = {
      {"UPDATE surse SET activa=2", "activa"},
      {"UPDATE surse SET activa='da'", "activa"},
      {"UPDATE surse SET indexata='mâine'", "mâine"},
      {"UPDATE surse SET fragmente=NULL", "fragmente"},
      {"UPDATE surse SET octeti='mult'", "octeti"},
      {"UPDATE surse SET stare=NULL", "stare"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.sql);
    // Each case starts by restoring valid values in every column, so only its own breakage is
    // present.
    ASSERT_EQ(sqlBrut(cale,
                      "UPDATE surse SET activa=1,indexata=NULL,fragmente=0,octeti=0,"
                      "stare='nou';" +
                          c.sql),
              "");
    auto r = s->Surse();
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.eroare().find(c.fragmentEroare), std::string::npos) << r.eroare();
  }
}

// A database that fails while its rows are stepped through reports the failure instead of
// handing back the rows read so far as the whole list.
TEST(SurseFisier, PaginaStricataInMijloculListei) {
  DosarTemporar d;
  const std::string cale = d / "velkora.db";
  {
    auto deschis = DeschideStoreLa(cale);
    ASSERT_TRUE(deschis.eroare.ok());
    Sursa a;
    a.ID = "a";
    a.Nume = "a";
    ASSERT_TRUE(deschis.store->AdaugaSursa(a).ok());
    // 200 rows, each a 3000-byte run of one letter cycling from a to z.
    for (int i = 0; i < 200; ++i)
      ASSERT_TRUE(deschis.store->AdaugaFragment("a", "f", std::string(3000, 'a' + i % 26)).ok());
    ASSERT_TRUE(deschis.store->Inchide().ok());
  }
  // With one 3000-byte row per 4096-byte page the rows sit in order near the file's end.
  std::fstream f(cale, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(0, std::ios::end);
  const auto marime = static_cast<long>(f.tellg());
  // Overwrites one whole 4096-byte page, the fifth counted from the end of the file, with 0xff
  // bytes.
  const long pozitie = marime - 4096 * 5;
  f.seekp(pozitie);
  const std::string gunoi(4096, '\xff');
  f.write(gunoi.data(), gunoi.size());
  f.close();
  // Rows come back before the damaged page is reached.
  {
    // A plain connection confirms the damage sits mid-table: some rows, but not all 200, come back
    // before stepping stops.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(cale.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT text FROM fragmente", -1, &st, nullptr), SQLITE_OK);
    int randuri = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++randuri;
    EXPECT_GT(randuri, 0);
    EXPECT_LT(randuri, 200);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  auto deschis = DeschideStoreLa(cale);
  ASSERT_TRUE(deschis.store != nullptr);
  // An empty query reads every fragment, so the search must reach the damaged page and return an
  // error, not a partial list.
  auto r = deschis.store->CautaFragmente("", -1);
  ASSERT_FALSE(r.ok());
  // The error text is SQLite's report of a malformed database.
  EXPECT_NE(r.eroare().find("malformed"), std::string::npos) << r.eroare();
}

}  // namespace
