// Where a write really lands, and writing there without following links, on a real folder
// holding real symbolic links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platforma/scriere.h"
#include "util/fisier.h"
#include "util/temp.h"

namespace {

namespace fs = std::filesystem;

// A folder P that the user may trust and a folder AFARA outside it, with links from P that lead
// out, lead back in, point at nothing and point at themselves.
class Legaturi : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(d / "P/sub");
    fs::create_directories(d / "AFARA/sub");
    scrieTot(d / "AFARA/bashrc", "secret");
    scrieTot(d / "AFARA/config", "cheie=1");
    scrieTot(d / "P/fisier.txt", "x");
    fs::create_symlink(d / "AFARA", d / "P/leg");
    fs::create_symlink("../AFARA/sub", d / "P/leg2");
    fs::create_symlink(d / "AFARA/config", d / "P/config");
    fs::create_symlink(d / "AFARA/lipsa.txt", d / "P/gol");
    fs::create_symlink("sub", d / "P/inauntru");
    fs::create_symlink("bucla", d / "P/bucla");
  }
  // `cale` with every "T" element replaced by the temporary folder.
  std::string t(const std::string& cale) const {
    return cale.starts_with("T/") ? d / cale.substr(2) : cale;
  }
  DosarTemporar d;
};

TEST_F(Legaturi, CaleRealaUrmeazaLegaturileDinPartileCareExista) {
  struct Caz {
    std::string intrare, asteptat;
  };
  const Caz cazuri[] = {
      {"T/P/a.txt", "T/P/a.txt"},
      {"T/P//./sub/../a.txt", "T/P/a.txt"},
      {"T/P/leg/nou.txt", "T/AFARA/nou.txt"},
      {"T/P/leg2/../bashrc", "T/AFARA/bashrc"},  // ".." steps back from where the link led
      {"T/P/config", "T/AFARA/config"},          // the file itself is a link
      {"T/P/gol", "T/AFARA/lipsa.txt"},          // a link to nothing is written through
      {"T/P/inauntru/x", "T/P/sub/x"},
      {"T/P/lipsa/../leg/x", "T/AFARA/x"},  // back out of a missing folder onto a link
      {"T/P/lipsa/adanc/../../x", "T/P/x"},
      {"T/P/leg/lipsa/../../P/a", "T/P/a"},
      {"T/P/bucla", "T/P/bucla"},  // a loop is taken as written; the write meets the link
      {"T/P/fisier.txt/../y", "T/P/y"},
      {"", ""},
      {"/", "/"},
      {"velkora-nu-exista/../y", "y"},
      {"./velkora-nu-exista//z/", "velkora-nu-exista/z"},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(caleReala(t(c.intrare)), t(c.asteptat)) << c.intrare;
  }
}

TEST_F(Legaturi, ScriereaNuUrmeazaNicioLegatura) {
  using Pas = EsecScriere::Pas;
  struct Caz {
    std::string cale;
    std::optional<EsecScriere> esec;  // nothing: written
  };
  const Caz cazuri[] = {
      {"T/P/nou/adanc/f.txt", std::nullopt},
      {"T/P/sub/../a.txt", std::nullopt},
      {"T/P/leg/nou.txt", EsecScriere{Pas::Dosar, "T/P/leg", ELOOP}},
      {"T/P/leg2/../bashrc", EsecScriere{Pas::Dosar, "T/P/leg2", ELOOP}},
      {"T/P/config", EsecScriere{Pas::Fisier, "T/P/config", ELOOP}},
      {"T/P/config/x", EsecScriere{Pas::Dosar, "T/P/config", ELOOP}},
      {"T/P/gol", EsecScriere{Pas::Fisier, "T/P/gol", ELOOP}},
      {"T/P/bucla", EsecScriere{Pas::Fisier, "T/P/bucla", ELOOP}},
      {"T/P/fisier.txt/x", EsecScriere{Pas::Dosar, "T/P/fisier.txt", ENOTDIR}},
      {"T/P/sub", EsecScriere{Pas::Fisier, "T/P/sub", EISDIR}},
      {"T/P/..", EsecScriere{Pas::Fisier, "T/P/..", EISDIR}},
      {std::string("T/AFARA/bashrc\0/../../P/n.txt", 29),
       EsecScriere{Pas::Fisier, std::string("T/AFARA/bashrc\0/../../P/n.txt", 29), EINVAL}},
      {"", EsecScriere{Pas::Fisier, "", ENOENT}},
      {"/", EsecScriere{Pas::Fisier, "/", EISDIR}},
  };
  umask(022);
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.cale);
    const auto esec = scrieFaraLegaturi(t(c.cale), "nou");
    ASSERT_EQ(esec.has_value(), c.esec.has_value()) << (esec ? esec->cale : "");
    if (esec) {
      EXPECT_EQ(esec->pas, c.esec->pas);
      EXPECT_EQ(esec->cale, t(c.esec->cale));
      EXPECT_EQ(esec->cod, c.esec->cod) << strerror(esec->cod);
    } else {
      EXPECT_EQ(citesteTot(t(c.cale)), "nou");
    }
  }
  // Nothing outside P changed, and what was made is readable by others as usual.
  EXPECT_EQ(citesteTot(d / "AFARA/bashrc"), "secret");
  EXPECT_EQ(citesteTot(d / "AFARA/config"), "cheie=1");
  EXPECT_EQ(std::distance(fs::directory_iterator(d / "AFARA"), {}), 3);
  EXPECT_EQ(std::distance(fs::directory_iterator(d / "AFARA/sub"), {}), 0);
  EXPECT_EQ(citesteTot(d / "P/a.txt"), "nou");
  struct stat info {};
  ASSERT_EQ(stat((d / "P/nou/adanc").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  ASSERT_EQ(stat((d / "P/nou/adanc/f.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A folder swapped for a link after the target was worked out: the write fails rather than
// following it.
TEST_F(Legaturi, LegaturaPusaDupaRezolvareOpresteScrierea) {
  const std::string tinta = caleReala(d / "P/sub/f.txt");
  ASSERT_EQ(tinta, d / "P/sub/f.txt");
  fs::remove_all(d / "P/sub");
  fs::create_symlink(d / "AFARA/sub", d / "P/sub");
  const auto esec = scrieFaraLegaturi(tinta, "nou");
  ASSERT_TRUE(esec.has_value());
  EXPECT_EQ(esec->cod, ELOOP);
  EXPECT_FALSE(fs::exists(d / "AFARA/sub/f.txt"));
}

}  // namespace
