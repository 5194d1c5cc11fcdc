// The path checks of a file write on paths built from "/", "..", ".", names, symbolic links and
// zero bytes, inside a real sandbox folder:
// - a zero byte anywhere is refused by the argument check and by the writer;
// - caleReala gives a clean path; where the path exists whole, it is the one the system reaches;
//   its existing part holds no link unless the path holds a loop (which the system cannot follow
//   either);
// - a write to it (only inside the sandbox) lands exactly there: the file is a regular file with
//   the content written, reached by the system through no link; it fails on a link only when the
//   path holds a loop;
// - the gate's folder rule, with the sandbox's P allowed, passes only targets inside P.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platforma/cale.h"
#include "platforma/scriere.h"
#include "unelte.h"
#include "unelte_argumente.h"

namespace {

namespace fs = std::filesystem;

// The sandbox: P/sub, AFARA, the file P/fisier and links from P that lead out (absolute and
// relative), to P itself, to its parent, to nothing and to themselves.
struct Cutie {
  std::string radacina, p;
  Poarta poarta;

  Cutie() {
    std::string sablon = (fs::temp_directory_path() / "velkora-fuzz-cai-XXXXXX").string();
    if (mkdtemp(sablon.data()) == nullptr) std::abort();
    char real[PATH_MAX];
    if (realpath(sablon.c_str(), real) == nullptr) std::abort();
    radacina = real;
    p = radacina + "/P";
    fs::create_directories(p + "/sub");
    fs::create_directories(radacina + "/AFARA");
    std::ofstream(p + "/fisier") << "x";
    fs::create_symlink(radacina + "/AFARA", p + "/leg");
    fs::create_symlink("../AFARA", p + "/rel");
    fs::create_symlink(".", p + "/sine");
    fs::create_symlink("..", p + "/sus");
    fs::create_symlink(radacina + "/AFARA/lipsa", p + "/gol");
    fs::create_symlink("bucla", p + "/bucla");
    // The user allowed P: a write request for a file in P approved with its folder.
    CerereAprobare c;
    c.Unealta = "scrie_fisier";
    c.Tinta = p + "/aprobat";
    poarta.Inregistreaza(c);
    if (!poarta.Raspunde(c.ID, true, p + "/")) std::abort();
  }
  ~Cutie() {
    std::error_code ec;
    fs::remove_all(radacina, ec);
  }
};

// Relative paths are tried from inside the sandbox; the fuzzer's own folder is restored after
// each input, since it reads and writes its corpus by relative paths.
class InCutie {
 public:
  explicit InCutie(const std::string& dosar)
      : inapoi_(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (inapoi_ < 0 || chdir(dosar.c_str()) != 0) std::abort();
  }
  ~InCutie() {
    if (fchdir(inapoi_) != 0) std::abort();
    close(inapoi_);
  }

 private:
  int inapoi_;
};

Cutie& cutie() {
  static Cutie c;
  return c;
}

const std::string_view elementeDeProba[] = {
    "",
    ".",
    "..",
    "P",
    "AFARA",
    "sub",
    "leg",
    "rel",
    "sine",
    "sus",
    "bucla",
    "gol",
    "fisier",
    "x",
    "y",
    std::string_view("\0", 1),
    std::string_view("a\0b", 3),
    "/",
};

// Well under the kernel's 40 links per path, so only a loop can exhaust them.
constexpr std::size_t elementeMaxime = 30;

std::string absoluta(const std::string& cale) {
  return cale.front() == '/' ? cale : curataCale(cutie().radacina + "/" + cale);
}

// The existing part of `cale` holds no link.
void faraLegaturi(const std::string& cale) {
  for (std::size_t i = 1; i <= cale.size(); ++i) {
    if (i < cale.size() && cale[i] != '/') continue;
    struct stat info {};
    if (lstat(cale.substr(0, i).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) std::abort();
  }
}

std::string citeste(const std::string& cale) {
  std::ifstream f(cale, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// Puts the sandbox back as it was before a write to `cale` (an absolute path inside it): what
// the write created goes, and a file it overwrote gets its text back. Every input then meets the
// same sandbox, so a crash found once reproduces.
class Refacere {
 public:
  explicit Refacere(const std::string& cale) : cale_(cale) {
    for (std::size_t i = 1; i <= cale.size(); ++i) {
      if (i < cale.size() && cale[i] != '/') continue;
      struct stat info {};
      if (lstat(cale.substr(0, i).c_str(), &info) != 0) {
        primaNoua_ = cale.substr(0, i);
        return;
      }
    }
    struct stat info {};
    if (lstat(cale.c_str(), &info) == 0 && S_ISREG(info.st_mode)) text_ = citeste(cale);
  }
  ~Refacere() {
    std::error_code ec;
    if (!primaNoua_.empty()) fs::remove_all(primaNoua_, ec);
    if (text_) std::ofstream(cale_, std::ios::binary | std::ios::trunc) << *text_;
  }

 private:
  std::string cale_, primaNoua_;
  std::optional<std::string> text_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* date, size_t marime) {
  Cutie& c = cutie();
  if (marime == 0 || marime > elementeMaxime + 1) return 0;
  const InCutie inauntru(c.radacina);
  std::string cale = (date[0] & 1) != 0 ? c.radacina + "/" : "";
  for (std::size_t i = 1; i < marime; ++i) {
    if (i > 1) cale += '/';
    cale += elementeDeProba[date[i] % std::size(elementeDeProba)];
  }

  const bool cuNul = cale.find('\0') != std::string::npos;
  const Argumente arg(jsonText(Json{{"cale", cale}}));
  if (arg.refuzNul().empty() == cuNul) std::abort();
  const std::string r = caleReala(cale);
  if (cuNul) {
    const auto esec = scrieFaraLegaturi(cale, "z");
    if (!esec || esec->cod != EINVAL) std::abort();
    return 0;
  }

  if (cale.empty()) {
    if (!r.empty()) std::abort();
    return 0;
  }
  if (r.empty() || curataCale(r) != r) std::abort();
  const std::string a = absoluta(r);
  // A loop uses up the links one path may follow; the rest of it is then taken as written, and
  // the system refuses such a path too.
  const bool bucla = cale.find("bucla") != std::string::npos;
  if (!bucla) faraLegaturi(a);
  char real[PATH_MAX];
  if (realpath(cale.c_str(), real) != nullptr && a != real) std::abort();

  // The folder rule sees the real target: allowed only inside P.
  if (c.poarta.EstePermis("scrie_fisier", r) && !esteInDosar(a, c.p)) std::abort();

  if (!esteInDosar(a, c.radacina) || a == c.radacina) return 0;  // writes stay in the sandbox
  const Refacere refacere(a);
  const auto esec = scrieFaraLegaturi(r, "z");
  if (esec) {
    if (esec->cod == ELOOP && !bucla) std::abort();
    return 0;
  }
  struct stat info {};
  if (lstat(a.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) std::abort();
  if (realpath(a.c_str(), real) == nullptr || a != real) std::abort();
  if (citeste(a) != "z") std::abort();
  return 0;
}
