// The executor on real files, real commands and a real SQLite store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "unelte.h"
#include "util/fisier.h"
#include "util/mediu.h"

namespace {

namespace fs = std::filesystem;

// The marker that follows a cut result. Every case expects exactly 40000 bytes of content before
// it, so the marker's own bytes do not count towards the limit.
const std::string taiat = "\n…(taiat)";

// Turns test arguments into the JSON text that Executa takes, so every case goes through the same
// parsing as a real call.
std::string args(const Json& j) {
  return jsonText(j);
}

// Each test gets a temporary home that "~" expands into, a separate temporary folder for the
// database, an opened store, and an Executor built on that store and a gate.
class Executare : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed mask makes new files 0644 and new folders 0755 whatever the environment is, and
    // ScrieFisier checks those modes bit for bit.
    umask(022);
    // The database is kept in baza, not in the home, so listings and writes under "~" never see
    // it.
    auto d = DeschideStoreLa(baza / "velkora.db");
    ASSERT_TRUE(d.store != nullptr);
    ASSERT_TRUE(d.eroare.ok()) << d.eroare.eroare();
    store = d.store;
    // poarta is declared before executor, so it is built before the executor and destroyed after
    // it.
    executor = std::make_unique<Executor>(store, poarta);
  }
  // Runs one tool by name with a JSON object as its arguments and returns the text exactly as the
  // model would receive it.
  std::string executa(const std::string& nume, const Json& a) {
    return executor->Executa(nume, args(a));
  }

  AcasaTemporara acasa;
  DosarTemporar baza;
  std::shared_ptr<Store> store;
  Poarta poarta;
  std::unique_ptr<Executor> executor;
};

TEST_F(Executare, CitesteFisier) {
  const std::string mic = acasa / "mic.txt";
  // Holds bytes that are not valid UTF-8, plus a CRLF, to show that the content comes back byte
  // for byte.
  scrieTot(mic, "ăâ\n\xff\xfe brut\r\n");
  // exact.txt sits exactly at the 40000-byte limit and comes back whole. peste.txt is one byte
  // over and is cut.
  scrieTot(acasa / "exact.txt", std::string(40000, 'e'));
  scrieTot(acasa / "peste.txt", std::string(40001, 'p'));
  scrieTot(acasa / "mare.txt", std::string(1000000, 'm'));
  scrieTot(acasa / "gol.txt", "");
  struct Caz {
    std::string cale, rezultat;
  };
  // "~//./sub/../mic.txt" resolves even though sub does not exist, so the path is cleaned as text
  // before anything touches the disk. The empty path fails with an empty name in the message.
  const Caz cazuri[] = {
      {mic, "ăâ\n\xff\xfe brut\r\n"},
      {"~/mic.txt", "ăâ\n\xff\xfe brut\r\n"},
      {"~//./sub/../mic.txt", "ăâ\n\xff\xfe brut\r\n"},
      {"~/exact.txt", std::string(40000, 'e')},
      {"~/peste.txt", std::string(40000, 'p') + taiat},
      {"~/mare.txt", std::string(40000, 'm') + taiat},
      {"~/gol.txt", ""},
      {"~/lipsa.txt",
       "eroare: nu pot citi " + (acasa / "lipsa.txt") + ": fișierul sau folderul nu există"},
      {"~", "eroare: nu pot citi " + acasa.cale().string() + ": este un folder"},
      {"", "eroare: nu pot citi : fișierul sau folderul nu există"},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(executa("citeste_fisier", {{"cale", c.cale}}), c.rezultat) << c.cale;
  }
  // A named pipe with nobody writing reads as empty instead of blocking the answer; one with
  // nobody reading cannot be written.
  const std::string teava = acasa / "teava";
  ASSERT_EQ(mkfifo(teava.c_str(), 0600), 0);
  // The FIFO has no writer, yet the read returns an empty result instead of blocking.
  EXPECT_EQ(executa("citeste_fisier", {{"cale", teava}}), "");
  EXPECT_EQ(
      executa("scrie_fisier", {{"cale", teava}, {"continut", "x"}}),
      "eroare: nu pot scrie " + teava + ": nu este un fișier obișnuit și nimeni nu citește din el");
  // A device is read only up to the cut.
  EXPECT_EQ(executa("citeste_fisier", {{"cale", "/dev/zero"}}), std::string(40000, '\0') + taiat);
  // Invalid UTF-8 comes back raw; turning it into JSON must not throw.
  const std::string r = executa("citeste_fisier", {{"cale", mic}});
  // When the raw result goes into JSON, each of the two invalid bytes becomes its own three-byte
  // replacement sequence. The valid multibyte letters and the escaped control characters keep
  // their places.
  EXPECT_EQ(jsonText(Json{{"text", r}}), "{\"text\":\"ăâ\\n\xEF\xBF\xBD\xEF\xBF\xBD brut\\r\\n\"}");
}

// Text that is not a JSON object, or a "cale" that is not a string, behaves like a missing key.
// That reads the empty path and fails with the same message as an empty "cale".
TEST_F(Executare, ArgumenteCitaCaSiruri) {
  scrieTot(acasa / "f.txt", "x");
  // Not an object, or a key that is not a string: as if the key were missing.
  for (const std::string a :
       {"nu e json", "[\"~/f.txt\"]", "{\"cale\":5}", "{\"cale\":null}", "\"~/f.txt\"", ""}) {
    EXPECT_EQ(executor->Executa("citeste_fisier", a),
              "eroare: nu pot citi : fișierul sau folderul nu există")
        << a;
  }
  // Unknown extra keys are ignored.
  EXPECT_EQ(executor->Executa("citeste_fisier", R"({"cale":"~/f.txt","alt":[1]})"), "x");
}

// Listing order is byte order: "B" comes before "a", and the two-byte "ă" comes last. Folders end
// in a slash, everything else in a space, and each line then has a tab and the lstat size. Links
// are not followed, so legdosar appears without a slash.
TEST_F(Executare, Listeaza) {
  const std::string d = acasa / "d";
  fs::create_directories(d + "/a");
  fs::create_directories(d + "/gol");
  scrieTot(d + "/b.txt", "12345");
  scrieTot(d + "/B", "");
  scrieTot(d + "/ă", "ăă");
  fs::create_symlink(d + "/b.txt", d + "/leg");
  fs::create_symlink(d + "/a", d + "/legdosar");
  struct stat info {};
  // Folder and link sizes depend on the file system, so they are read here with lstat rather than
  // written into the expectation.
  ASSERT_EQ(lstat((d + "/a").c_str(), &info), 0);
  const std::string marimeA = std::to_string(info.st_size);
  ASSERT_EQ(lstat((d + "/gol").c_str(), &info), 0);
  const std::string marimeGol = std::to_string(info.st_size);
  ASSERT_EQ(lstat((d + "/leg").c_str(), &info), 0);
  const std::string marimeLeg = std::to_string(info.st_size);
  ASSERT_EQ(lstat((d + "/legdosar").c_str(), &info), 0);
  const std::string marimeLegDosar = std::to_string(info.st_size);

  EXPECT_EQ(executa("listeaza", {{"cale", "~/d"}}),
            "B \t0\n"
            "a/\t" +
                marimeA +
                "\n"
                "b.txt \t5\n"
                "gol/\t" +
                marimeGol +
                "\n"
                "leg \t" +
                marimeLeg +
                "\n"
                "legdosar \t" +
                marimeLegDosar +
                "\n"
                "ă \t4\n");
  // An empty folder lists as an empty text, and a trailing slash is accepted.
  EXPECT_EQ(executa("listeaza", {{"cale", d + "/gol/"}}), "");
  EXPECT_EQ(executa("listeaza", {{"cale", d + "/b.txt"}}),
            "eroare: nu pot lista " + d + "/b.txt: o parte a căii nu este un folder");
  EXPECT_EQ(executa("listeaza", {{"cale", d + "/lipsa"}}),
            "eroare: nu pot lista " + d + "/lipsa: fișierul sau folderul nu există");

  // A long listing is cut like every other result.
  const std::string multe = acasa / "multe";
  fs::create_directories(multe);
  std::string asteptat;
  // Each entry line is 20 bytes: a 16-byte name plus " \t0\n". That makes 3000 lines and 60000
  // bytes, so the cut at 40000 lands exactly after the 2000th entry.
  for (int i = 0; i < 3000; ++i) {
    char nume[32];
    snprintf(nume, sizeof nume, "fisier_%05d.txt", i);
    scrieTot(multe + "/" + nume, "");
    asteptat += std::string(nume) + " \t0\n";
  }
  EXPECT_EQ(executa("listeaza", {{"cale", multe}}), asteptat.substr(0, 40000) + taiat);
}

TEST_F(Executare, ScrieFisier) {
  const std::string home = acasa.cale().string();
  // "ăb" is 3 bytes, because ă takes two bytes in UTF-8. The report counts bytes, not characters.
  EXPECT_EQ(executa("scrie_fisier", {{"cale", "~/notes/x.txt"}, {"continut", "ăb"}}),
            "scris " + home + "/notes/x.txt (3 octeti)");
  EXPECT_EQ(citesteTot(home + "/notes/x.txt"), "ăb");
  struct stat info {};
  ASSERT_EQ(stat((home + "/notes/x.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ASSERT_EQ(stat((home + "/notes").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  // Overwriting truncates; a missing "continut" writes an empty file; deep folders are made.
  EXPECT_EQ(executa("scrie_fisier", {{"cale", "~/notes/x.txt"}, {"continut", "y"}}),
            "scris " + home + "/notes/x.txt (1 octeti)");
  EXPECT_EQ(citesteTot(home + "/notes/x.txt"), "y");
  // With no "continut" the file is written empty, and the three missing folders a/b/c are created
  // first.
  EXPECT_EQ(executa("scrie_fisier", {{"cale", home + "/a/b/c/gol.txt"}}),
            "scris " + home + "/a/b/c/gol.txt (0 octeti)");
  EXPECT_TRUE(fs::is_regular_file(home + "/a/b/c/gol.txt"));
  EXPECT_EQ(fs::file_size(home + "/a/b/c/gol.txt"), 0u);

  // Failures are texts, and nothing is written.
  EXPECT_EQ(
      executa("scrie_fisier", {{"cale", home + "/notes/x.txt/sub.txt"}, {"continut", "z"}}),
      "eroare: nu pot crea folderul " + home + "/notes/x.txt: o parte a căii nu este un folder");
  EXPECT_EQ(executa("scrie_fisier", {{"cale", home + "/notes"}, {"continut", "z"}}),
            "eroare: nu pot scrie " + home + "/notes: este un folder");
  fs::create_directories(home + "/blocat");
  // Read and execute only: the folder exists, but no file can be created in it.
  fs::permissions(home + "/blocat", fs::perms::owner_read | fs::perms::owner_exec);
  // Root ignores permission bits, so this check only means something for other users.
  if (geteuid() != 0) {
    EXPECT_EQ(executa("scrie_fisier", {{"cale", home + "/blocat/f.txt"}, {"continut", "z"}}),
              "eroare: nu pot scrie " + home + "/blocat/f.txt: acces interzis");
    EXPECT_FALSE(fs::exists(home + "/blocat/f.txt"));
  }
}

TEST_F(Executare, Ruleaza) {
  struct Caz {
    std::string comanda, shell, rezultat;
  };
  // The expectation assumes PowerShell cannot be found on the test machine. The start failure then
  // comes back as a bracketed note, not as an error text.
  const std::string faraPowershell = "\n[nu pot porni powershell: programul nu a fost găsit]";
  // Only a case-insensitive "powershell" picks PowerShell. Every other name, "sh" and "zsh"
  // included, runs bash. Standard error appears in the text in the order it was written. A
  // non-zero exit adds a blank line and the code. Output that is empty or white space only becomes
  // "(fara iesire)".
  const Caz cazuri[] = {
      // With no shell, or any name but PowerShell, bash runs as a login shell.
      {"echo $0; shopt -q login_shell && echo login", "", "bash\nlogin\n"},
      {"echo $0", "bash", "bash\n"},
      {"echo $0", "BASH", "bash\n"},
      {"echo $0", "sh", "bash\n"},
      {"echo $0", "zsh", "bash\n"},
      {"echo $0", "cmd", "bash\n"},
      {"Get-Date", "powershell", faraPowershell},
      {"Get-Date", "PowerShell", faraPowershell},
      {"Get-Date", "POWERSHELL", faraPowershell},
      {"echo out; echo err >&2; echo out2", "", "out\nerr\nout2\n"},
      {"echo partial; exit 2", "", "partial\n\n[codul de ieșire 2]"},
      {"exit 1", "", "\n[codul de ieșire 1]"},
      {"true", "", "(fara iesire)"},
      {"", "", "(fara iesire)"},
      {"printf ' \\n\\t '", "", "(fara iesire)"},
      {"printf '\\xc2\\xa0\\xe3\\x80\\x80'", "", "(fara iesire)"},  // Unicode white space
      {"printf '  x  '", "", "  x  "},
      {"program-inexistent-velkora", "",
       "bash: line 1: program-inexistent-velkora: command not "
       "found\n\n[codul de ieșire 127]"},
      {"cat; echo gata", "", "gata\n"},  // standard input is empty
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(executa("ruleaza", {{"comanda", c.comanda}, {"shell", c.shell}}), c.rezultat)
        << c.comanda << " / " << c.shell;
  }
}

// Command output is cut at the same 40000 bytes as file reads.
TEST_F(Executare, RuleazaTaieLa40000DeOcteti) {
  struct Caz {
    std::string comanda, rezultat;
  };
  const Caz cazuri[] = {
      {"head -c 40000 /dev/zero | tr '\\0' a", std::string(40000, 'a')},
      {"head -c 40001 /dev/zero | tr '\\0' b", std::string(40000, 'b') + taiat},
      {"head -c 20000000 /dev/zero | tr '\\0' c", std::string(40000, 'c') + taiat},
      // The failure note counts towards the limit.
      {"head -c 39990 /dev/zero | tr '\\0' d; exit 1",
       (std::string(39990, 'd') + "\n[codul de ieșire 1]").substr(0, 40000) + taiat},
      // White space only, however long, is still no output.
      {"head -c 100000 /dev/zero | tr '\\0' ' '", "(fara iesire)"},
      {"head -c 50000 /dev/zero | tr '\\0' ' '; printf x", std::string(40000, ' ') + taiat},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(executa("ruleaza", {{"comanda", c.comanda}}), c.rezultat) << c.comanda;
  }
}

TEST_F(Executare, RuleazaIesireUtf8InvalidaSauTaiataInCaracter) {
  const std::string r = executa("ruleaza", {{"comanda", "printf 'a\\xff\\xc3'"}});
  EXPECT_EQ(r, "a\xff\xc3");
  EXPECT_EQ(jsonText(Json{{"text", r}}), "{\"text\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\"}");
  // 39999 bytes and then "ă": the cut falls inside the character.
  const std::string t =
      executa("ruleaza", {{"comanda", "head -c 39999 /dev/zero | tr '\\0' x; printf 'ăă'"}});
  // "ă" is two bytes. After 39999 x the limit keeps only its first byte, 0xC4, and the cut does
  // not step back to a character boundary.
  EXPECT_EQ(t, std::string(39999, 'x') + "\xc4" + taiat);
  const Json inapoi = citesteJson(jsonText(Json{{"text", t}}));
  ASSERT_FALSE(inapoi.is_discarded());
  // Once the lone lead byte goes through JSON it becomes one replacement sequence, and the text
  // parses back without error.
  EXPECT_EQ(inapoi["text"], std::string(39999, 'x') + "\xEF\xBF\xBD" + taiat);
}

// Tool names must match exactly: a capital letter, an empty name or a trailing space all count as
// unknown.
TEST_F(Executare, NumeNecunoscut) {
  for (const std::string nume : {"Citeste_fisier", "", "rm", "ruleaza "}) {
    EXPECT_EQ(executor->Executa(nume, "{}"), "unealta necunoscuta: " + nume);
  }
}

// Builds a source row whose path and details come out in the listing and search texts. The path is
// "/date/" plus the name, and the details are "2 fișiere".
Sursa sursa(const std::string& id, const std::string& nume, const std::string& descriere,
            bool activa, int64_t fragmente) {
  Sursa s;
  s.ID = id;
  s.Nume = nume;
  s.Tip = "folder";
  s.Cale = "/date/" + nume;
  s.Colectie = "general";
  s.Descriere = descriere;
  s.Activa = activa;
  s.Stare = "indexat";
  s.Detalii = "2 fișiere";
  s.Fragmente = fragmente;
  return s;
}

TEST_F(Executare, CunostinteGoale) {
  // The text returned whenever there is no active source. Search appends it after its no-match
  // line.
  const std::string gol =
      "Knowledge base-ul e gol. Utilizatorul poate adăuga foldere din ecranul Knowledge base.";
  EXPECT_EQ(executa("surse_cunostinte", Json::object()), gol);
  EXPECT_EQ(executa("cauta_in_cunostinte", {{"interogare", "buget"}}),
            "Nicio potrivire pentru \"buget\".\n\n" + gol);
  // Inactive sources count as none.
  ASSERT_TRUE(store->AdaugaSursa(sursa("o", "oprita", "", false, 3)).ok());
  ASSERT_TRUE(store->AdaugaFragment("o", "x.txt", "buget vechi").ok());
  EXPECT_EQ(executa("surse_cunostinte", Json::object()), gol);
  EXPECT_EQ(executa("cauta_in_cunostinte", {{"interogare", "buget"}}),
            "Nicio potrivire pentru \"buget\".\n\n" + gol);
}

TEST_F(Executare, CunostinteCuSurse) {
  ASSERT_TRUE(store->AdaugaSursa(sursa("a", "Proiect", "planuri de buget", true, 2)).ok());
  ASSERT_TRUE(store->AdaugaSursa(sursa("b", "Note", "", true, 0)).ok());
  ASSERT_TRUE(store->AdaugaSursa(sursa("c", "Vechi", "ascuns", false, 1)).ok());
  ASSERT_TRUE(store->AdaugaFragment("a", "docs/plan.md", "Bugetul pe 2025").ok());
  ASSERT_TRUE(store->AdaugaFragment("b", "n.txt", "fara legatura").ok());

  // The expectation follows the order Store::Surse returns, so it does not rely on insertion
  // order. The inactive "Vechi" is skipped.
  const auto surse = *store->Surse();
  std::string asteptat;
  for (const auto& s : surse) {
    if (s.Nume == "Proiect") {
      // Each active source gets its name in bold and its path in backticks. The description line
      // appears only when the description is non-empty, followed by the details and the stored
      // fragment count.
      asteptat +=
          "- **Proiect** — `/date/Proiect`\n  planuri de buget\n"
          "  (2 fișiere, 2 fragmente indexate)\n";
    } else if (s.Nume == "Note") {
      asteptat += "- **Note** — `/date/Note`\n  (2 fișiere, 0 fragmente indexate)\n";
    }
  }
  EXPECT_EQ(executa("surse_cunostinte", Json::object()), asteptat);

  // A hit shows the source name and the source path joined with the fragment's path. The source
  // description is in italics when present, followed by the fragment text. "Note" has no
  // description, so its hit has no italic line.
  EXPECT_EQ(executa("cauta_in_cunostinte", {{"interogare", "buget"}}),
            "## Proiect · /date/Proiect/docs/plan.md\n_planuri de buget_\nBugetul pe 2025\n\n");
  EXPECT_EQ(executa("cauta_in_cunostinte", {{"interogare", "legatura"}}),
            "## Note · /date/Note/n.txt\nfara legatura\n\n");
  // When nothing matches, the active sources are listed after the message.
  EXPECT_EQ(executa("cauta_in_cunostinte", {{"interogare", "nimic de gasit"}}),
            "Nicio potrivire pentru \"nimic de gasit\".\n\n" + asteptat);
}

TEST_F(Executare, CunostinteCelMultOptFragmente) {
  ASSERT_TRUE(store->AdaugaSursa(sursa("a", "Mult", "", true, 20)).ok());
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(
        store->AdaugaFragment("a", "f" + std::to_string(i), "cuvant " + std::to_string(i)).ok());
  }
  // All 20 fragments contain "cuvant", yet only eight come back.
  const std::string r = executa("cauta_in_cunostinte", {{"interogare", "cuvant"}});
  std::size_t titluri = 0;
  // Counts the headings, one per returned fragment.
  for (std::size_t p = r.find("## "); p != std::string::npos; p = r.find("## ", p + 1)) ++titluri;
  EXPECT_EQ(titluri, 8u);
}

TEST_F(Executare, BazaInchisaDaTextDeEroare) {
  // A closed store and a missing store both produce a text starting with "eroare: " instead of
  // throwing.
  ASSERT_TRUE(store->Inchide().ok());
  EXPECT_EQ(executa("surse_cunostinte", Json::object()).rfind("eroare: ", 0), 0u);
  EXPECT_EQ(executa("cauta_in_cunostinte", {{"interogare", "x"}}).rfind("eroare: ", 0), 0u);
  Executor faraBaza(nullptr, poarta);
  EXPECT_EQ(faraBaza.Executa("surse_cunostinte", "{}").rfind("eroare: ", 0), 0u);
}

}  // namespace
