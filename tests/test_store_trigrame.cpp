// The trigram index under the fragment search: the hits through the index are exactly the hits
// of the plain LIKE scan, on random data and random queries, and a file written without the index
// (or by a build that does not keep it) gains it and stays correct.
#include <algorithm>
#include <random>
#include <tuple>

#include "store_intern.h"
#include "util/store_comun.h"

namespace {

// The search as a plain scan, run on a connection of its own: the reference for every query.
const char* const cautareSimpla =
    "SELECT su.nume, COALESCE(su.descriere,''), su.cale, f.cale, f.text\n\t  FROM fragmente f "
    "JOIN surse su ON su.id=f.sursa_id\n\t  WHERE su.activa=1 AND (f.text LIKE ? OR f.cale LIKE "
    "?) LIMIT ?";

using Lovitura = std::tuple<std::string, std::string, std::string>;  // source, path, text

std::vector<Lovitura> sortate(std::vector<Lovitura> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<Lovitura> prinStore(Store& s, const std::string& q, int64_t limita) {
  auto r = s.CautaFragmente(q, limita);
  EXPECT_TRUE(r.ok()) << r.eroare();
  std::vector<Lovitura> v;
  if (r.ok())
    for (const auto& p : *r) v.emplace_back(p.Sursa, p.Cale, p.Text);
  return sortate(v);
}

std::vector<Lovitura> prinScanare(const std::string& cale, const std::string& q) {
  sqlite3* db = nullptr;
  std::vector<Lovitura> v;
  EXPECT_EQ(sqlite3_open(cale.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, cautareSimpla, -1, &st, nullptr), SQLITE_OK);
  const std::string tipar = "%" + q + "%";
  sqlite3_bind_text64(st, 1, tipar.data(), tipar.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_text64(st, 2, tipar.data(), tipar.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_int64(st, 3, -1);
  auto text = [&](int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return std::string(p != nullptr ? p : "", sqlite3_column_bytes(st, i));
  };
  while (sqlite3_step(st) == SQLITE_ROW) v.emplace_back(text(0), text(3), text(4));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return sortate(v);
}

Sursa sursa(const std::string& id, bool activa) {
  Sursa s;
  s.ID = id;
  s.Nume = "sursa " + id;
  s.Tip = "folder";
  s.Cale = "/date/" + id;
  s.Colectie = "Toate sursele";
  s.Activa = activa;
  s.Stare = "indexat";
  return s;
}

// Letters in both cases with and without diacritics, the two wildcards, and two malformed bytes
// (a lone lead byte and a lone continuation byte), so that LIKE's own reading is exercised.
const std::vector<std::string> alfabet = {"a", "A", "b", "B", "s", "S", "ș",    "Ș",    "ă", "Ă",
                                          "î", "Î", " ", "%", "_", "x", "\xC3", "\xA9", "\n"};

std::string aleator(std::mt19937& g, std::size_t lungime) {
  std::string r;
  std::uniform_int_distribution<std::size_t> d(0, alfabet.size() - 1);
  for (std::size_t i = 0; i < lungime; ++i) r += alfabet[d(g)];
  return r;
}

// Flips the case of ASCII letters at random, as a query typed differently would.
std::string altaScriere(std::mt19937& g, std::string s) {
  for (char& c : s) {
    if (g() % 2 == 0) continue;
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Random sources (some switched off, one deleted) whose fragments are consecutive pieces of one
// long text, so that a query taken around a cut straddles two fragments.
struct Date {
  std::string flux;
  std::vector<std::size_t> taieturi;

  void umple(Store& s, std::mt19937& g) {
    const std::vector<std::pair<std::string, bool>> surse = {
        {"s1", true}, {"s2", true}, {"s3", false}, {"s4", true}, {"s5", false}, {"s6", true}};
    for (const auto& [id, activa] : surse) ASSERT_TRUE(s.AdaugaSursa(sursa(id, activa)).ok());
    flux = aleator(g, 12000);
    std::size_t poz = 0;
    std::uniform_int_distribution<std::size_t> lung(0, 60);
    int k = 0;
    while (poz < flux.size()) {
      const std::size_t n = std::min(lung(g), flux.size() - poz);
      const std::string& id = surse[k++ % surse.size()].first;
      const std::string cale = "dosar/" + aleator(g, 4) + ".md";
      ASSERT_TRUE(s.AdaugaFragment(id, cale, flux.substr(poz, n)).ok());
      poz += n;
      taieturi.push_back(poz);
    }
    // Writes after the first ones: a source indexed again, another deleted (its fragments go
    // first, as the store does), and fragments of a source that no longer exists.
    ASSERT_TRUE(s.StergeFragmente("s4").ok());
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(s.AdaugaFragment("s4", "nou.md", aleator(g, 30)).ok());
    ASSERT_TRUE(s.StergeSursa("s6").ok());
    ASSERT_TRUE(s.AdaugaFragment("orfan", "orfan.md", "aSă bbb ȘȘȘ").ok());
  }

  // A query: random letters and wildcards, or a piece of the text around a cut in another case.
  std::string interogare(std::mt19937& g) {
    std::uniform_int_distribution<std::size_t> lung(0, 6);
    if (g() % 2 == 0) return aleator(g, lung(g));
    const std::size_t cut = taieturi[g() % taieturi.size()];
    const std::size_t n = std::min<std::size_t>(lung(g), flux.size());
    const std::size_t start = cut >= n / 2 ? std::min(cut - n / 2, flux.size() - n) : 0;
    return altaScriere(g, flux.substr(start, n));
  }
};

using Trigrame = StoreTest;

TEST_F(Trigrame, CautareaIndexataGasesteExactCeGasesteScanarea) {
  std::mt19937 g(20261215);
  Date d;
  ASSERT_NO_FATAL_FAILURE(d.umple(*s, g));
  int prinIndex = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string q = d.interogare(g);
    if (store::filtruTrigrame(q)) ++prinIndex;
    const auto asteptate = prinScanare(cale, q);
    EXPECT_EQ(prinStore(*s, q, -1), asteptate) << "interogarea: " << q;
    // With a limit, as many hits as the limit allows, all of them from the same set.
    const auto limitate = prinStore(*s, q, 3);
    EXPECT_EQ(limitate.size(), std::min<std::size_t>(3, asteptate.size())) << q;
    EXPECT_TRUE(std::includes(asteptate.begin(), asteptate.end(), limitate.begin(), limitate.end()))
        << q;
  }
  // The draw must have exercised the index, not only the scan.
  EXPECT_GT(prinIndex, 100);
}

TEST_F(Trigrame, FiltrulIaTrigrameleSecventelorLiteraleDeTreiCaractere) {
  struct Caz {
    std::string cautare;
    std::optional<std::string> filtru;
  };
  const std::vector<Caz> cazuri = {
      {"", std::nullopt},
      {"ab", std::nullopt},
      {"ab%cd_ef", std::nullopt},
      {"abc", R"("abc")"},
      {"abcd", R"("abc" AND "bcd")"},
      {"ab%cde", R"("cde")"},
      {"x_abc_y", R"("abc")"},
      {"ăîș", R"("ăîș")"},   // three characters in six bytes
      {"aș", std::nullopt},  // two characters in three bytes
      {"a\"bc", R"("a""b" AND """bc")"},
      {"aaaa", R"("aaa")"},
      {"ab\0cdef", std::nullopt},  // LIKE stops at the NUL: only "ab" counts
      {"\xC3\xA9\xA9xy", "\"\xC3\xA9\xA9xy\""},
  };
  for (const auto& c : cazuri) EXPECT_EQ(store::filtruTrigrame(c.cautare), c.filtru) << c.cautare;
}

TEST_F(Trigrame, TiparulPesteLimitaEsueazaTotCuEroareaSqlite) {
  ASSERT_TRUE(s->AdaugaSursa(sursa("s1", true)).ok());
  ASSERT_TRUE(s->AdaugaFragment("s1", "a.md", "ceva").ok());
  for (const std::string& q : {std::string(50000, 'q'), std::string(49998, 'q')}) {
    auto r = s->CautaFragmente(q, 8);
    if (q.size() + 2 > 50000) {
      EXPECT_EQ(r.eroare(), "LIKE or GLOB pattern too complex");
    } else {
      ASSERT_TRUE(r.ok()) << r.eroare();
      EXPECT_TRUE(r->empty());
    }
  }
}

// A file as a build without the index leaves it: no index table, fragments written directly.
class FisierVechi : public ::testing::Test {
 protected:
  DosarTemporar dosar;
  const std::string cale = dosar / "velkora.db";

  std::shared_ptr<Store> deschide() {
    auto d = DeschideStoreLa(cale);
    EXPECT_TRUE(d.store != nullptr);
    EXPECT_TRUE(d.eroare.ok()) << d.eroare.eroare();
    return d.store;
  }

  // What a build without the index writes: plain statements on a connection of its own.
  void scrieBrut(const std::string& sql) { ASSERT_EQ(sqlBrut(cale, sql), "") << sql; }

  int64_t numar(const std::string& sql) { return std::stoll(valoareBruta(cale, sql)); }
};

TEST_F(FisierVechi, PrimesteIndexulLaPornireCuAceleasiRezultate) {
  deschide().reset();
  scrieBrut("DROP TABLE fragmente_tri");
  ASSERT_EQ(numar("SELECT count(*) FROM sqlite_master WHERE name LIKE 'fragmente_tri%'"), 0);
  scrieBrut(
      "INSERT INTO surse(id,nume,tip,cale,colectie,descriere,activa,stare,detalii,fragmente,"
      "octeti) VALUES('v','Vechi','folder','/v','Toate sursele','',1,'indexat','',0,0),"
      "('w','Oprita','folder','/w','Toate sursele','',0,'indexat','',0,0)");
  std::string valori;
  for (int i = 0; i < 300; ++i) {
    valori += std::string(i ? "," : "") + "('" + (i % 3 ? "v" : "w") + "','f" + std::to_string(i) +
              ".md','rând " + std::to_string(i) + " Cuvânt" + (i % 7 == 0 ? " RAR" : "") + "')";
  }
  scrieBrut("INSERT INTO fragmente(sursa_id,cale,text) VALUES" + valori);

  auto s = deschide();
  EXPECT_EQ(numar("SELECT count(*) FROM fragmente_tri"), 300);
  EXPECT_EQ(numar("SELECT count(*) FROM fragmente_tri WHERE fragmente_tri MATCH '\"rar\"'"), 43);
  for (const std::string q : {"rar", "Cuvânt", "cuvânt", "F1%.MD", "nd 29", "rând 2_9"}) {
    EXPECT_EQ(prinStore(*s, q, -1), prinScanare(cale, q)) << q;
  }
  EXPECT_EQ(prinStore(*s, "rar", -1).size(), 28u);  // the active source's share

  // Opening again changes nothing.
  s.reset();
  s = deschide();
  EXPECT_EQ(numar("SELECT count(*) FROM fragmente_tri"), 300);
}

TEST_F(FisierVechi, ScrierileUneiVersiuniFaraIndexSeRecupereazaLaPornireaUrmatoare) {
  auto s = deschide();
  ASSERT_TRUE(s->AdaugaSursa(sursa("a", true)).ok());
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(s->AdaugaFragment("a", "a.md", "vechi " + std::to_string(i) + " zzz").ok());
  s.reset();

  // Nothing of the index is stored as a trigger: a build without FTS5 fires none, so its plain
  // statements on the file succeed.
  EXPECT_EQ(numar("SELECT count(*) FROM sqlite_master WHERE type='trigger'"), 0);
  scrieBrut("DELETE FROM fragmente WHERE id % 2 = 0");
  scrieBrut(
      "INSERT INTO fragmente(sursa_id,cale,text) VALUES('a','b.md','nou qqq'),"
      "('a','c.md','nou qqq zzz')");

  s = deschide();
  EXPECT_EQ(numar("SELECT count(*) FROM fragmente_tri"), 27);
  for (const std::string q : {"zzz", "qqq", "nou", "vechi 1", "vechi 2"}) {
    EXPECT_EQ(prinStore(*s, q, -1), prinScanare(cale, q)) << q;
  }
  EXPECT_EQ(prinStore(*s, "qqq", -1).size(), 2u);
  EXPECT_EQ(prinStore(*s, "zzz", -1).size(), 26u);

  // The store's own writes keep the index in step from then on, on every connection.
  ASSERT_TRUE(s->StergeFragmente("a").ok());
  ASSERT_TRUE(s->AdaugaFragment("a", "d.md", "după zzz").ok());
  EXPECT_EQ(numar("SELECT count(*) FROM fragmente_tri"), 1);
  EXPECT_EQ(prinStore(*s, "zzz", -1).size(), 1u);
}

}  // namespace
