// Indexing runs against real folders and a real database file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "util/cunostinte_comun.h"
#include "util/mediu.h"

namespace {

namespace fs = std::filesystem;
using Indexare = IndexareTest;

// Each case builds a tree under its own root, adds that root with a trailing slash, indexes it and
// compares the row and stored fragments with the table. Every file holds its own name plus a
// newline, so expected bytes are the sum over listed files: for "extensii", ".env", "a.MD" and
// "b.txt" give 5 + 5 + 6 = 16. Listed order is byte order, so ".Cache/d.txt" precedes
// "Build/e.txt" and "m/n/o.py"; "a.MD" is kept despite its upper-case extension, and a root named
// "build" is skipped like any such folder.
TEST_F(Indexare, ParcurgereaPastreazaExtensiileTextSareDosareleInOrdine) {
  struct Caz {
    const char* nume;
    std::string radacina;              // the source folder, relative to the tree
    std::vector<std::string> fisiere;  // created under it, each holding its own name
    std::vector<std::string> listate;  // stored paths, in walk order
    std::string detalii;
  } cazuri[] = {
      {"extensii",
       "t1",
       {"a.MD", "b.txt", "Makefile", "logo.png", ".env"},
       {".env", "a.MD", "b.txt"},
       "3 fișiere"},
      {"dosare sarite si ordinea",
       "t2",
       {"z.sql", "m/p.json", "m/n/o.py", "Build/e.txt", ".Cache/d.txt", ".cache-loader/c.txt",
        ".cache/c.txt", "node_modules/f.js", "build/g.txt", ".git/h.txt", "target/x.rs",
        "dist/x.js", "venv/x.py", ".venv/x.py", "__pycache__/x.py", "m/build/q.txt", "x.docx"},
       {".Cache/d.txt", "Build/e.txt", "m/n/o.py", "m/p.json", "z.sql"},
       "5 fișiere"},
      {"un fisier", "t3", {"doar.txt"}, {"doar.txt"}, "1 fișier"},
      {"niciun fisier", "t4", {"poza.png"}, {}, "0 fișiere"},
      {"radacina numita build", "t5/build", {"a.txt", "b.md"}, {}, "0 fișiere"},
  };
  // The cases share one tree but each uses a different root, so no case sees another's files.
  for (const auto& c : cazuri) {
    fs::create_directories(arbore / c.radacina);
    int64_t octeti = 0;
    for (const auto& f : c.fisiere) scrie(c.radacina + "/" + f, f + "\n");
    // Only listed files count, each by its name length plus the newline: "b.txt" adds 6, while
    // "logo.png" and "Makefile" add nothing.
    for (const auto& f : c.listate) octeti += static_cast<int64_t>(f.size() + 1);
    // A trailing separator does not hide the root's name.
    const Sursa s = adauga((arbore / c.radacina).string() + "/");
    const Sursa dupa = indexeaza(s.ID);
    EXPECT_EQ(dupa.Stare, "indexat") << c.nume;
    EXPECT_EQ(dupa.Detalii, c.detalii) << c.nume;
    EXPECT_EQ(cai(s.ID), c.listate) << c.nume;
    // Each listed file is short enough to give exactly one fragment.
    EXPECT_EQ(dupa.Fragmente, static_cast<int64_t>(c.listate.size())) << c.nume;
    EXPECT_EQ(dupa.Octeti, octeti) << c.nume;
    EXPECT_TRUE(dupa.Indexata.has_value()) << c.nume;
    // A fragment's text is the file's content with one more newline, so "a.MD\n" is stored as
    // "a.MD\n\n"; paths are relative to the root.
    for (const auto& f : fragmente(s.ID)) EXPECT_EQ(f.text, f.cale + "\n\n") << c.nume;
  }
}

// Indexeaza fills the Sursa it is given and writes the same outcome to that source's row, leaving
// the user's fields unchanged in both.
TEST_F(Indexare, RulareaActualizeazaDoarRandulPrimit) {
  // Two lines of 2501 bytes with their newlines cannot share a fragment, so the file gives three:
  // 2501, 2501, and 600 plus the appended newline; the byte count is the file size, 2500 + 1 +
  // 2500 + 1 + 600 = 5602.
  scrie("a.txt",
        std::string(2500, 'a') + "\n" + std::string(2500, 'b') + "\n" + std::string(600, 'c'));
  Sursa s = adauga(arbore.string());
  // The copy receives the run's results while s keeps the values from before the run for the
  // comparisons below.
  Sursa copie = s;
  Indexator(store).Indexeaza(copie);
  const Sursa dupa = citeste(s.ID);
  EXPECT_EQ(copie.Stare, "indexat");
  EXPECT_EQ(copie.Fragmente, 3);
  EXPECT_EQ(copie.Detalii, "1 fișier");
  for (const Sursa* x : {static_cast<const Sursa*>(&copie), &dupa}) {
    EXPECT_EQ(x->Nume, s.Nume);
    EXPECT_EQ(x->Tip, s.Tip);
    EXPECT_EQ(x->Cale, s.Cale);
    EXPECT_EQ(x->Colectie, s.Colectie);
    EXPECT_EQ(x->Descriere, s.Descriere);
    EXPECT_TRUE(x->Activa);
  }
  EXPECT_EQ(dupa.Fragmente, copie.Fragmente);
  EXPECT_EQ(dupa.Octeti, 5602);
  ASSERT_TRUE(dupa.Indexata.has_value());
  EXPECT_EQ(*dupa.Indexata, *copie.Indexata);
  const auto f = fragmente(s.ID);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[2].text, std::string(600, 'c') + "\n");
}

// In a folder walk files of 2097152 bytes or more are passed over, but a source that is that one
// file is indexed in full.
TEST_F(Indexare, LimitaDeDoiMiBDoarLaParcurgereaDosarelor) {
  auto continut = [](std::size_t n) {
    std::string t;
    // Long lines keep the number of fragments (one insert each) small.
    while (t.size() < n) t += std::string(499999, 'k') + "\n";
    // Each line is 500000 bytes with its newline, so 2097152 is four whole lines and 97152 bytes
    // of a fifth that loses its newline; 2097151 is one byte less.
    t.resize(n);
    return t;
  };
  scrie("mare.txt", continut(2097152));
  scrie("sub.txt", continut(2097151));
  const Sursa folder = adauga(arbore.string());
  const Sursa f = indexeaza(folder.ID);
  EXPECT_EQ(f.Detalii, "1 fișier");
  EXPECT_EQ(f.Octeti, 2097151);
  const auto caiFolder = cai(folder.ID);
  ASSERT_FALSE(caiFolder.empty());
  // The long lines exceed a fragment's size, so sub.txt gives several fragments, all with the same
  // relative path.
  for (const auto& c : caiFolder) EXPECT_EQ(c, "sub.txt");

  const Sursa unul = adauga((arbore / "mare.txt").string(), "Mare");
  const Sursa u = indexeaza(unul.ID);
  EXPECT_EQ(u.Stare, "indexat");
  // For a single file the details give its size rounded down by kb(), not a file count.
  EXPECT_EQ(u.Detalii, "2 MB");
  EXPECT_EQ(u.Octeti, 2097152);
  const auto fr = fragmente(unul.ID);
  EXPECT_EQ(u.Fragmente, static_cast<int64_t>(fr.size()));
  std::string impreuna;
  for (const auto& x : fr) {
    // A single file's fragments carry its full path, unlike a folder's relative ones.
    EXPECT_EQ(x.cale, (arbore / "mare.txt").string());
    impreuna += x.text;
  }
  // The pieces joined give the content plus the one newline that cutting appends.
  EXPECT_EQ(impreuna, continut(2097152) + "\n");
}

TEST_F(Indexare, ParcurgereaSeOpresteLa4000DeFisiere) {
  for (int i = 0; i <= 4000; ++i) {
    char nume[32];
    // Zero padding makes byte order match numeric order, and i / 1000 spreads files over d0 to d4,
    // so f4000 in d4 is the 4001st in walk order and lies past the limit.
    std::snprintf(nume, sizeof nume, "d%d/f%04d.txt", i / 1000, i);
    // Most files are empty (listed, no fragment), which keeps the inserts few.
    scrie(nume, i % 1000 == 0 || i >= 3999 ? "nr " + std::to_string(i) + "\n" : "");
  }
  const Sursa s = adauga(arbore.string());
  const Sursa dupa = indexeaza(s.ID);
  EXPECT_EQ(dupa.Detalii, "4000 fișiere");
  // Empty files are counted in the details but give no fragments, so only the five with text
  // appear.
  EXPECT_EQ(cai(s.ID), (std::vector<std::string>{"d0/f0000.txt", "d1/f1000.txt", "d2/f2000.txt",
                                                 "d3/f3000.txt", "d3/f3999.txt"}));
  EXPECT_EQ(dupa.Fragmente, 5);
}

// Files whose bytes are not valid UTF-8 count as walked but add no bytes and no fragments.
TEST_F(Indexare, Utf8InvalidSeNumaraDarNuDaText) {
  // The explicit length keeps the embedded zero bytes.
  scrie("bom16.txt", std::string("\xFF\xFEh\0i\0", 6));
  scrie("cp1250.txt", "ma\xEEin\xE3\n");
  scrie("surogat.txt", "a\xED\xA0\x80\n");
  scrie("gol.txt", "");
  scrie("spatii.txt", " \n\t\n");
  scrie("bun.md", "bun\n");
  const Sursa s = adauga(arbore.string());
  const Sursa dupa = indexeaza(s.ID);
  EXPECT_EQ(dupa.Detalii, "6 fișiere");
  // The blank file counts its bytes but gives no fragment, since whitespace-only text yields none.
  EXPECT_EQ(dupa.Fragmente, 1);
  EXPECT_EQ(dupa.Octeti, 4 + 4);  // bun.md and the blank file; empty and invalid files add nothing
  EXPECT_EQ(fragmente(s.ID), (std::vector<FragmentStocat>{{"bun.md", "bun\n\n"}}));

  // A single file that is not text, such as an Office document, ends indexed with nothing.
  scrie("raport.docx", std::string("PK\x03\x04\x14\x00\x06\x00\xFF\xFE", 10));
  // A single-file source is indexed whatever its extension; these bytes are not valid UTF-8, so it
  // ends indexed with no text.
  const Sursa doc = adauga((arbore / "raport.docx").string(), "Raport");
  const Sursa d = indexeaza(doc.ID);
  EXPECT_EQ(d.Stare, "indexat");
  EXPECT_EQ(d.Detalii, "0 B");
  EXPECT_EQ(d.Fragmente, 0);
  EXPECT_EQ(d.Octeti, 0);
}

// After a successful run the folder is removed; the second run fails, deletes the old fragments,
// and keeps the counters and timestamp of the last success.
TEST_F(Indexare, CaleLipsaEsueazaCuTextulSistemuluiFaraSaPiardaNumaratorile) {
  scrie("sub/a.txt", "a\n");
  scrie("sub/b.txt", "b\n");
  const Sursa s = adauga((arbore / "sub").string());
  const Sursa inainte = indexeaza(s.ID);
  ASSERT_EQ(inainte.Fragmente, 2);
  fs::remove_all(arbore / "sub");
  const Sursa dupa = indexeaza(s.ID);
  EXPECT_EQ(dupa.Stare, "esuat");
  EXPECT_EQ(dupa.Detalii,
            (arbore / "sub").string() + ": " + std::system_category().message(ENOENT));
  EXPECT_TRUE(fragmente(s.ID).empty());
  EXPECT_EQ(dupa.Fragmente, 2);
  EXPECT_EQ(dupa.Octeti, inainte.Octeti);
  ASSERT_TRUE(dupa.Indexata.has_value());
  EXPECT_EQ(*dupa.Indexata, *inainte.Indexata);
  // No fragment is left in the whole store, not only for this source.
  EXPECT_EQ(store->NrFragmente(), 0);
}

// "~" expands to this home folder, both for a file and for a folder with a trailing slash.
TEST_F(Indexare, TildaSeExtindeIarFisierulSingurPastreazaCaleaIntreaga) {
  const AcasaTemporara home;
  const fs::path acasa = home.cale();
  scrie((acasa / "note/idei.md").string(), "idee\n");
  const Sursa unul = adauga("~/note/idei.md");
  const Sursa folder = adauga("~/note/");
  const Sursa u = indexeaza(unul.ID);
  const Sursa f = indexeaza(folder.ID);
  // "idee\n" is 5 bytes, shown by kb() as "5 B".
  EXPECT_EQ(u.Detalii, "5 B");
  EXPECT_EQ(cai(unul.ID), std::vector<std::string>{(acasa / "note/idei.md").string()});
  EXPECT_EQ(f.Detalii, "1 fișier");
  EXPECT_EQ(cai(folder.ID), std::vector<std::string>{"idei.md"});
}

// A link to a folder is not walked, a link to a file is judged by its target's size, and a broken
// link is passed over.
TEST_F(Indexare, LegaturileSpreDosareNuSeUrmeazaIarFisiereleLegateAuMarimeaTintei) {
  scrie((dosar.cale() / "afara/mic.txt").string(), "mic\n");
  // 3 MiB is above the walk's 2 MiB limit, so the link mare.txt is skipped by its target's size.
  scrie((dosar.cale() / "afara/mare.txt").string(), std::string(3 * 1024 * 1024, 'm'));
  fs::create_directories(arbore);
  // Following this link would add "legatura/mic.txt" to the list.
  fs::create_directory_symlink(dosar.cale() / "afara", arbore / "legatura");
  fs::create_symlink(dosar.cale() / "afara/mic.txt", arbore / "mic.txt");
  fs::create_symlink(dosar.cale() / "afara/mare.txt", arbore / "mare.txt");
  fs::create_symlink(dosar.cale() / "lipsa.txt", arbore / "rupt.txt");
  const Sursa s = adauga(arbore.string());
  const Sursa dupa = indexeaza(s.ID);
  EXPECT_EQ(dupa.Detalii, "1 fișier");
  EXPECT_EQ(cai(s.ID), std::vector<std::string>{"mic.txt"});
}

TEST_F(Indexare, FisierSingurPesteLimitaEsueazaFaraSaFieCitit) {
  const fs::path cale = arbore / "jurnal.txt";
  scrie(cale.string(), "x\n");
  const Sursa s = adauga(cale.string());
  const Sursa inainte = indexeaza(s.ID);
  ASSERT_EQ(inainte.Fragmente, 1);
  // A sparse file: 300 MiB on paper, no space on disk.
  ASSERT_EQ(::truncate(cale.c_str(), 300LL * 1024 * 1024), 0);
  const Sursa dupa = indexeaza(s.ID);
  EXPECT_EQ(dupa.Stare, "esuat");
  // 300 * 1024 * 1024 bytes over 1048576 gives 300 MB; the limit is 256 MB.
  EXPECT_EQ(dupa.Detalii, "Fișierul este prea mare pentru indexare: 300 MB (cel mult 256 MB).");
  EXPECT_EQ(dupa.Fragmente, 1);
  EXPECT_EQ(dupa.Octeti, inainte.Octeti);
  // The earlier run's fragments are deleted while the counters keep their values.
  EXPECT_TRUE(fragmente(s.ID).empty());

  // A folder's file of that size is only passed over.
  const Sursa folder = adauga(arbore.string());
  // In a folder the same file is above the 2 MiB walk limit, so it is skipped and the run succeeds
  // with no files.
  EXPECT_EQ(indexeaza(folder.ID).Detalii, "0 fișiere");
}

}  // namespace
