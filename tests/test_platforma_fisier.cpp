// The shared file helpers on real files, folders, pipes and a device: the descriptor guard, the
// bounded read, the reasons of failed calls and the extension rule.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platforma/fisier.h"
#include "util/fisier.h"
#include "util/temp.h"

namespace {

bool deschis(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(Fisier, DescriptorulSeInchideLaIesireSiLaMutare) {
  int primul = -1, alDoilea = -1;
  {
    Descriptor a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    Descriptor b(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    primul = a.fd();
    alDoilea = b.fd();
    ASSERT_TRUE(deschis(primul) && deschis(alDoilea));
    a = std::move(b);  // a's own descriptor goes, b's moves over
    EXPECT_FALSE(deschis(primul));
    EXPECT_EQ(a.fd(), alDoilea);
    EXPECT_EQ(b.fd(), -1);
    Descriptor c(std::move(a));
    EXPECT_EQ(c.fd(), alDoilea);
    c.inchide();
    c.inchide();  // a second close does nothing
    EXPECT_FALSE(deschis(alDoilea));
  }

  int predat = -1;
  {
    Descriptor d(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    predat = d.elibereaza();
  }
  EXPECT_TRUE(deschis(predat));  // handed over: the caller closes it
  ::close(predat);
}

TEST(Fisier, TeavaNouaLeagaCapeteleSiLeInchide) {
  int capete[2] = {-1, -1};
  {
    auto t = teavaNoua();
    ASSERT_TRUE(t.has_value());
    capete[0] = t->citire.fd();
    capete[1] = t->scriere.fd();
    EXPECT_EQ(::fcntl(capete[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(::fcntl(capete[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    ASSERT_EQ(::write(t->scriere.fd(), "ab", 2), 2);
    t->scriere.inchide();
    char citit[4] = {};
    EXPECT_EQ(::read(t->citire.fd(), citit, sizeof citit), 2);
    EXPECT_EQ(::read(t->citire.fd(), citit, sizeof citit), 0);  // the write end is gone
    EXPECT_STREQ(citit, "ab");
  }
  EXPECT_FALSE(deschis(capete[0]));
  EXPECT_FALSE(deschis(capete[1]));
}

TEST(Fisier, CitireaMarginita) {
  const DosarTemporar d;
  scrieTot(d / "zece.txt", "0123456789");
  std::filesystem::create_directory(d / "dosar");
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);

  struct Caz {
    std::string nume, cale;
    std::size_t limita;
    Depasire depasire;
    std::string text;
    bool depasit;
    int cod;
  };
  const Depasire pastreaza = Depasire::PastreazaInceputul, renunta = Depasire::Renunta;
  const Caz cazuri[] = {
      {"sub limită", d / "zece.txt", 11, renunta, "0123456789", false, 0},
      {"exact limita", d / "zece.txt", 10, renunta, "0123456789", false, 0},
      {"peste, începutul", d / "zece.txt", 4, pastreaza, "0123", true, 0},
      {"peste, nimic", d / "zece.txt", 4, renunta, "", true, 0},
      {"lipsă", d / "lipsa.txt", 10, pastreaza, "", false, ENOENT},
      {"folder", d / "dosar", 10, pastreaza, "", false, EISDIR},
      // No writer: the read ends at once instead of waiting for one.
      {"FIFO fără scriitor", d / "fifo", 10, pastreaza, "", false, 0},
      // A stream without a size is cut by what is read.
      {"flux, începutul", "/dev/zero", 3, pastreaza, std::string(3, '\0'), true, 0},
      {"flux, nimic", "/dev/zero", 3, renunta, "", true, 0},
  };
  for (const auto& c : cazuri) {
    const CitireMarginita r = citesteMarginit(c.cale, c.limita, c.depasire);
    EXPECT_EQ(r.text, c.text) << c.nume;
    EXPECT_EQ(r.depasit, c.depasit) << c.nume;
    EXPECT_EQ(r.cod, c.cod) << c.nume;
  }
}

TEST(Fisier, UnFisierPreaMareEsteRefuzatDupaMarime) {
  const DosarTemporar d;
  const std::string cale = d / "rar.bin";
  scrieTot(cale, "");
  // Sparse: 1 GiB on paper. Refused by its size, so nothing is read or held.
  ASSERT_EQ(::truncate(cale.c_str(), 1LL << 30), 0);
  const CitireMarginita r = citesteMarginit(cale, 1024, Depasire::Renunta);
  EXPECT_TRUE(r.depasit);
  EXPECT_TRUE(r.text.empty());
  EXPECT_EQ(r.text.capacity(), std::string().capacity());
}

TEST(Fisier, MotiveleApelurilorEsuate) {
  struct Caz {
    int cod;
    std::string fisier, pornire;
  };
  const std::string sistem = std::system_category().message(EMFILE);
  const Caz cazuri[] = {
      {ENOENT, "fișierul sau folderul nu există", "programul nu a fost găsit"},
      {EACCES, "acces interzis", "acces interzis"},
      {ENOEXEC, std::system_category().message(ENOEXEC), "fișierul nu este un program executabil"},
      {EISDIR, "este un folder", "este un folder"},
      {EAGAIN, "nu este un fișier obișnuit și nu are date de citit acum",
       "nu este un fișier obișnuit și nu are date de citit acum"},
      {EMFILE, sistem, sistem},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(motivErrno(c.cod), c.fisier) << c.cod;
    EXPECT_EQ(motivPornire(c.cod), c.pornire) << c.cod;
  }
}

TEST(Fisier, Extensia) {
  struct Caz {
    std::string cale, asteptat;
  };
  const Caz cazuri[] = {
      {"", ""},
      {"fara_extensie", ""},
      {"note.TXT", ".txt"},
      {"arhiva.tar.GZ", ".gz"},
      {"/a/b/.bashrc", ".bashrc"},
      {"punct.", "."},
      {"un.dosar/fisier", ""},
      {"un.dosar/Fisier.Md", ".md"},
      {"poza.ÎMG", ".îmg"},
      {"x.ĂÂÎȘȚ", ".ăâîșț"},
      // Only "/" separates: a backslash is part of the name here.
      {"a.b\\c", ".b\\c"},
      // No letter turns into an ASCII one (the Kelvin sign would become "k").
      {"t.\u212A", ".\u212A"},
      // Bytes that are not UTF-8 pass through unchanged.
      {"x.A\xC3Z\xFF", ".a\xC3Z\xFF"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(extensie(c.cale), c.asteptat) << c.cale;
}

}  // namespace
