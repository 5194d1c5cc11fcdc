// Opening the store: data folder, schema, migrations, settings, bad files and closing.
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "util/fisier.h"
#include "util/mediu.h"
#include "util/store_comun.h"

namespace {

namespace fs = std::filesystem;

// HOME, and XDG_CONFIG_HOME (removed when null), for the life of the object.
struct Mediu {
  Mediu(const std::string& acasa, const char* xdg)
      : home("HOME", acasa.c_str()), config("XDG_CONFIG_HOME", xdg) {}
  // Declared in this order, so HOME is set first and, members being destroyed in reverse,
  // XDG_CONFIG_HOME is put back before HOME.
  VariabilaMediu home, config;
};

// The cases show CaleDate using an absolute XDG_CONFIG_HOME, including one whose adanc level does
// not exist yet, and falling back to HOME/.config when it is null, empty or relative.
TEST(CaleDate, UrmeazaDosarulDeConfigurareSiIlCreeaza) {
  DosarTemporar d;
  const std::string acasa = d / "acasa";
  const std::string xdg = d / "xdg/adanc";
  struct Caz {
    const char* xdg;
    std::string asteptat;
  };
  const Caz cazuri[] = {
      {xdg.c_str(), xdg + "/velkora"},
      {nullptr, acasa + "/.config/velkora"},
      {"", acasa + "/.config/velkora"},
      {"relativ/cfg", acasa + "/.config/velkora"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.asteptat);
    Mediu m(acasa, c.xdg);
    // Fixes the creation mask so the 0755 checked below does not depend on the mask the test
    // process inherited.
    umask(022);
    EXPECT_EQ(CaleDate(), c.asteptat);
    struct stat st {};
    ASSERT_EQ(stat(c.asteptat.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0755u);
  }
}

TEST(CaleDate, PrimaPornireCreeazaTotul) {
  DosarTemporar d;
  Mediu m(d / "acasa", nullptr);
  auto deschis = DeschideStore();
  ASSERT_TRUE(deschis.store != nullptr);
  ASSERT_TRUE(deschis.eroare.ok()) << deschis.eroare.eroare();
  const std::string fisier = d / "acasa/.config/velkora/velkora.db";
  ASSERT_TRUE(fs::exists(fisier));
  // Names are sorted so the expected string is stable, and anything starting with sqlite, such as
  // sqlite_sequence or automatic indexes, is left out.
  EXPECT_EQ(valoareBruta(fisier,
                         "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                         "WHERE name NOT LIKE 'sqlite%' ORDER BY name)"),
            "conversatii,fragmente,fragmente_tri,fragmente_tri_config,fragmente_tri_data,"
            "fragmente_tri_docsize,fragmente_tri_idx,idx_frag_sursa,idx_mesaje_conv,mesaje,"
            "servere_mcp,setari,surse");
  EXPECT_EQ(valoareBruta(fisier, "PRAGMA journal_mode"), "wal");
  // Opening a second time over the same file works (both migrations fail silently again).
  ASSERT_TRUE(deschis.store->Inchide().ok());
  auto iar = DeschideStore();
  ASSERT_TRUE(iar.eroare.ok()) << iar.eroare.eroare();
}

// XDG_CONFIG_HOME names a regular file, so the folder under it can never be made.
TEST(CaleDate, DosarImposibilNuOpresteProgramul) {
  DosarTemporar d;
  scrieTot(d / "fisier", "x");
  Mediu m(d / "acasa", (d / "fisier").c_str());
  // CaleDate still returns the path it could not create; the failure only shows when SQLite tries
  // to open the file there.
  EXPECT_EQ(CaleDate(), d / "fisier/velkora");
  auto deschis = DeschideStore();
  // A store object comes back alongside the error, so the caller has something to call even on
  // failure, as the next test exercises.
  ASSERT_TRUE(deschis.store != nullptr);
  EXPECT_EQ(deschis.eroare.eroare(), "unable to open database file");
}

TEST(Deschidere, FisierStricat) {
  DosarTemporar d;
  struct Caz {
    std::string cale;
    std::string continut;  // written first when not empty
    std::string eroare;
  };
  // Bytes with no SQLite header fail as not a database; a path below a regular file or below
  // missing folders fails to open, so DeschideStoreLa does not create parents.
  const Caz cazuri[] = {
      {d / "text.db", std::string(4096, 'x'), "file is not a database"},
      {d / "fisier/velkora.db", "", "unable to open database file"},
      {d / "lipsa/adanc/velkora.db", "", "unable to open database file"},
  };
  // Written before the loop so the second case's parent, fisier, is a regular file rather than a
  // folder.
  scrieTot(d / "fisier", "nu sunt un dosar");
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.cale);
    if (!c.continut.empty()) scrieTot(c.cale, c.continut);
    auto deschis = DeschideStoreLa(c.cale);
    ASSERT_TRUE(deschis.store != nullptr);
    EXPECT_EQ(deschis.eroare.eroare(), c.eroare);
    // Every later operation reports the same kind of failure, none crashes.
    EXPECT_FALSE(deschis.store->SetSetare("a", "b").ok());
    // Calls returning plain values hide the failure: Setare yields its default, the list is empty
    // and the count is zero, while calls returning a result carry an error.
    EXPECT_EQ(deschis.store->Setare("a", "implicit"), "implicit");
    EXPECT_TRUE(deschis.store->ToateSetarile().empty());
    EXPECT_FALSE(deschis.store->Conversatii().ok());
    EXPECT_EQ(deschis.store->NrFragmente(), 0);
  }
}

TEST(Deschidere, MigrariPeUnFisierVechi) {
  DosarTemporar d;
  const std::string cale = d / "vechi.db";
  // An empty string from sqlBrut means the statements ran. The old conversatii has no gandire
  // column, surse has no descriere, and there is no mesaje or setari table.
  ASSERT_EQ(sqlBrut(cale,
                    "CREATE TABLE conversatii (id TEXT PRIMARY KEY, titlu TEXT, model TEXT, mod "
                    "TEXT, acces TEXT, creata DATETIME, atinsa DATETIME);"
                    "CREATE TABLE surse (id TEXT PRIMARY KEY, nume TEXT, tip TEXT, cale TEXT, "
                    "colectie TEXT, activa INTEGER, stare TEXT, detalii TEXT, fragmente INTEGER, "
                    "octeti INTEGER, indexata DATETIME);"
                    "INSERT INTO conversatii VALUES('c1','Veche','m','aprobare','citire',"
                    "'2024-01-02 03:04:05 +0200 EET','2024-01-02 03:04:05 +0200 EET');"
                    "INSERT INTO surse VALUES('s1','Note','folder','~/note','','1','indexat',"
                    "'ok',3,100,NULL);"),
            "");
  auto deschis = DeschideStoreLa(cale);
  ASSERT_TRUE(deschis.eroare.ok()) << deschis.eroare.eroare();
  auto c = deschis.store->Conv("c1");
  ASSERT_TRUE(c.ok()) << c.eroare();
  // The gandire column added on opening reads true for rows that existed before it.
  EXPECT_TRUE(c->Gandire);
  EXPECT_EQ(c->Titlu, "Veche");
  auto surse = deschis.store->Surse();
  ASSERT_TRUE(surse.ok()) << surse.eroare();
  ASSERT_EQ(surse->size(), 1u);
  // The added descriere column reads as an empty string for old rows.
  EXPECT_EQ((*surse)[0].Descriere, "");
  // The text '1' was stored as integer 1 by the column's INTEGER affinity, so it reads as true.
  EXPECT_TRUE((*surse)[0].Activa);
  EXPECT_FALSE((*surse)[0].Indexata.has_value());
  // The tables the old file lacked were created too.
  EXPECT_TRUE(deschis.store->Mesaje("c1").ok());
  EXPECT_TRUE(deschis.store->SetSetare("server", "http://x").ok());
}

// The database and its -wal and -shm files are readable by their owner only: a new database,
// one left 0644 (with its -wal and -shm held open by another connection) and one left 0666.
TEST(Deschidere, FisiereleBazeiDoarPentruProprietar) {
  struct Caz {
    std::string nume;
    mode_t vechi;  // 0: no file before
    bool alaturiDeschise;
  };
  // The first case has no file before opening; the 0644 case keeps -wal and -shm alive through a
  // second connection, while in the 0666 case -wal is already gone.
  const Caz cazuri[] = {{"nou", 0, false}, {"vechi-0644", 0644, true}, {"vechi-0666", 0666, false}};
  // SQLite's default file mode under this mask is 0644, so the 0600 checked below has to come from
  // the store.
  umask(022);
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    DosarTemporar d;
    const std::string cale = d / "velkora.db";
    sqlite3* alt = nullptr;
    if (c.vechi != 0) {
      ASSERT_EQ(sqlBrut(cale, "PRAGMA journal_mode=WAL; CREATE TABLE t(x)"), "");
      if (c.alaturiDeschise) {
        // Its write leaves -wal and -shm on disk, and they stay as long as this connection is
        // open.
        ASSERT_EQ(sqlite3_open(cale.c_str(), &alt), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(alt, "INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
      }
      for (const char* sufix : {"", "-wal", "-shm"}) {
        if (fs::exists(cale + sufix)) {
          ASSERT_EQ(chmod((cale + sufix).c_str(), c.vechi), 0);
        }
      }
      // Guards the setup: -wal exists exactly when another connection still holds the database
      // open.
      ASSERT_EQ(fs::exists(cale + "-wal"), c.alaturiDeschise);
    }
    auto deschis = DeschideStoreLa(cale);
    ASSERT_TRUE(deschis.eroare.ok()) << deschis.eroare.eroare();
    ASSERT_TRUE(deschis.store->SetSetare("a", "b").ok());
    for (const char* sufix : {"", "-wal", "-shm"}) {
      SCOPED_TRACE(sufix);
      struct stat st {};
      ASSERT_EQ(stat((cale + sufix).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    sqlite3_close(alt);
  }
}

using Setari = StoreTest;

TEST_F(Setari, ImpliciteSiTexteGoale) {
  EXPECT_TRUE(s->ToateSetarile().empty());
  EXPECT_EQ(s->Setare("server", "implicit"), "implicit");
  ASSERT_TRUE(s->SetSetare("server", "").ok());
  // An empty value is stored and returned as such; it does not fall back to the default.
  EXPECT_EQ(s->Setare("server", "implicit"), "");
  ASSERT_TRUE(s->SetSetare("model", "unu").ok());
  ASSERT_TRUE(s->SetSetare("model", "doi").ok());
  EXPECT_EQ(s->Setare("model", ""), "doi");
  EXPECT_EQ(valoareBruta(cale, "SELECT COUNT(*) FROM setari WHERE cheie='model'"), "1");
  ASSERT_TRUE(s->SetSetare("cheie ă", "valoare „ș”\n").ok());
  // A NULL value falls back to the default and is skipped by the list.
  ASSERT_EQ(sqlBrut(cale, "INSERT INTO setari VALUES('nul', NULL)"), "");
  EXPECT_EQ(s->Setare("nul", "implicit"), "implicit");
  const std::map<std::string, std::string> asteptat = {
      {"cheie ă", "valoare „ș”\n"}, {"model", "doi"}, {"server", ""}};
  // The NULL row 'nul' is absent while the empty value stored for server is kept.
  EXPECT_EQ(s->ToateSetarile(), asteptat);
}

TEST_F(Setari, DupaInchidereOperatiileDauEroare) {
  ASSERT_TRUE(s->SetSetare("a", "b").ok());
  ASSERT_TRUE(s->Inchide().ok());
  const std::string inchisa = "baza de date este închisă";
  EXPECT_EQ(s->SetSetare("a", "c").eroare(), inchisa);
  EXPECT_EQ(s->Setare("a", "implicit"), "implicit");
  EXPECT_TRUE(s->ToateSetarile().empty());
  EXPECT_EQ(s->creeaza().eroare(), inchisa);
  EXPECT_EQ(s->CreeazaConv(Conversatie{}).eroare(), inchisa);
  EXPECT_EQ(s->Conversatii().eroare(), inchisa);
  EXPECT_EQ(s->Conv("x").eroare(), inchisa);
  EXPECT_EQ(s->ActualizeazaConv(Conversatie{}).eroare(), inchisa);
  EXPECT_EQ(s->StergeConv("x").eroare(), inchisa);
  EXPECT_EQ(s->AdaugaMesaj(Mesaj{}).eroare(), inchisa);
  EXPECT_EQ(s->Mesaje("x").eroare(), inchisa);
  EXPECT_EQ(s->AdaugaSursa(Sursa{}).eroare(), inchisa);
  EXPECT_EQ(s->Surse().eroare(), inchisa);
  EXPECT_EQ(s->ActualizeazaSursa(Sursa{}).eroare(), inchisa);
  EXPECT_EQ(s->StergeSursa("x").eroare(), inchisa);
  EXPECT_EQ(s->StergeFragmente("x").eroare(), inchisa);
  EXPECT_EQ(s->AdaugaFragment("x", "y", "z").eroare(), inchisa);
  EXPECT_EQ(s->CautaFragmente("x", 8).eroare(), inchisa);
  EXPECT_EQ(s->NrFragmente(), 0);
  // Closing twice is harmless; the file was left whole.
  EXPECT_TRUE(s->Inchide().ok());
  // Read from the file: the refused write of c left the stored b untouched.
  EXPECT_EQ(valoareBruta(cale, "SELECT valoare FROM setari WHERE cheie='a'"), "b");
}

TEST_F(Setari, InchidereInTimpCeAltiiScriu) {
  std::atomic<bool> start{false};
  std::atomic<int> reusite{0};
  std::atomic<int> altele{0};
  std::atomic<int> terminate{0};
  std::vector<std::thread> fire;
  // Four writers loop on their own key, reading fir0 as well, until a write fails; the only
  // failure accepted is the closed-store message.
  for (int f = 0; f < 4; ++f) {
    fire.emplace_back([&, f] {
      while (!start) std::this_thread::yield();
      for (int i = 0;; ++i) {
        auto r = s->SetSetare("fir" + std::to_string(f), std::to_string(i));
        (void)s->Setare("fir0", "");
        if (r.ok()) {
          ++reusite;
        } else {
          // Any other text counts against the test; either way the thread stops at its first
          // failed write.
          if (r.eroare() != "baza de date este închisă") ++altele;
          break;
        }
      }
      ++terminate;
    });
  }
  // Close is called once 20 writes have succeeded, or earlier if a thread has already stopped, so
  // it lands while writers are still working.
  start = true;
  while (reusite < 20 && terminate == 0) std::this_thread::yield();
  EXPECT_TRUE(s->Inchide().ok());
  for (auto& f : fire) f.join();
  EXPECT_EQ(altele, 0);
}

}  // namespace
