#include "platforma/scriere.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>
#include <vector>

#include "platforma/cale.h"
#include "platforma/fisier.h"

namespace {

// As many links as the kernel follows on one path before it gives up with ELOOP.
constexpr int legaturiMaxime = 40;

// The elements of a path as texts of their own (elementeCale), to outlive the path they came from.
std::vector<std::string> elemente(std::string_view cale) {
  const auto vederi = elementeCale(cale);
  return {vederi.begin(), vederi.end()};
}

// The target of the link at `cale`; nothing when it is not a link or cannot be read.
std::optional<std::string> tintaLegaturii(const std::string& cale) {
  // A name holding a zero byte exists nowhere; the system would read only its beginning.
  if (cale.find('\0') != std::string::npos) return std::nullopt;
  struct stat info {};
  if (::lstat(cale.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  std::string tinta(4096, '\0');
  const ssize_t n = ::readlink(cale.c_str(), tinta.data(), tinta.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= tinta.size()) return std::nullopt;
  tinta.resize(static_cast<std::size_t>(n));
  return tinta;
}

// A folder element opened for walking on: never through a link.
int deschideDosar(int parinte, const std::string& nume) {
  return ::openat(parinte, nume.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The reason an element could not be opened, with a link that stood there named as such (with
// O_DIRECTORY the system reports a link as "not a folder").
int motivDeschidere(int parinte, const std::string& nume, int cod) {
  struct stat info {};
  if ((cod == ENOTDIR || cod == ELOOP) &&
      ::fstatat(parinte, nume.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
    return ELOOP;
  return cod;
}

}  // namespace

std::string caleReala(std::string_view cale) {
  if (cale.empty()) return "";
  std::string baza = cale.front() == '/' ? "/" : ".";
  const auto initiale = elemente(cale);
  std::deque<std::string> rest(initiale.begin(), initiale.end());
  int legaturi = 0;
  while (!rest.empty()) {
    const std::string e = std::move(rest.front());
    rest.pop_front();
    if (e == "..") {
      // `baza` holds no link, so stepping back by its text is what the system does too.
      baza = unesteCai(baza, "..");
      continue;
    }
    const std::string urmator = unesteCai(baza, e);
    if (legaturi < legaturiMaxime) {
      if (auto tinta = tintaLegaturii(urmator)) {
        ++legaturi;
        const auto inLegatura = elemente(*tinta);
        rest.insert(rest.begin(), inLegatura.begin(), inLegatura.end());
        // assign rather than = "/": GCC 12 warns wrongly about the latter here (-Wrestrict).
        if (tinta->front() == '/') baza.assign(1, '/');
        continue;
      }
    }
    baza = urmator;
  }
  return baza;
}

std::optional<EsecScriere> scrieFaraLegaturi(const std::string& cale, std::string_view continut) {
  using Pas = EsecScriere::Pas;
  if (cale.find('\0') != std::string::npos) return EsecScriere{Pas::Fisier, cale, EINVAL};
  if (cale.empty()) return EsecScriere{Pas::Fisier, cale, ENOENT};
  const auto lista = elemente(cale);
  if (lista.empty() || lista.back() == "..") return EsecScriere{Pas::Fisier, cale, EISDIR};

  const bool absoluta = cale.front() == '/';
  Descriptor dosar(::open(absoluta ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dosar.fd() < 0) return EsecScriere{Pas::Dosar, absoluta ? "/" : ".", errno};
  std::string parcurs = absoluta ? "/" : "";
  for (std::size_t i = 0; i + 1 < lista.size(); ++i) {
    const std::string& e = lista[i];
    parcurs = parcurs.empty() ? e : unesteCai(parcurs, e);
    int fd = deschideDosar(dosar.fd(), e);
    if (fd < 0 && errno == ENOENT && e != "..") {
      // Made meanwhile by someone else is fine: it is opened below like any other folder.
      if (::mkdirat(dosar.fd(), e.c_str(), 0755) != 0 && errno != EEXIST)
        return EsecScriere{Pas::Dosar, parcurs, errno};
      fd = deschideDosar(dosar.fd(), e);
    }
    if (fd < 0) return EsecScriere{Pas::Dosar, parcurs, motivDeschidere(dosar.fd(), e, errno)};
    dosar = Descriptor(fd);
  }

  // Non-blocking, so that a named pipe nobody reads fails instead of holding the answer.
  Descriptor fisier(::openat(dosar.fd(), lista.back().c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                             0644));
  if (fisier.fd() < 0) {
    return EsecScriere{Pas::Fisier, cale, motivDeschidere(dosar.fd(), lista.back(), errno)};
  }
  std::size_t scris = 0;
  while (scris < continut.size()) {
    const ssize_t n = ::write(fisier.fd(), continut.data() + scris, continut.size() - scris);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return EsecScriere{Pas::Fisier, cale, errno};
    scris += static_cast<std::size_t>(n);
  }
  if (::close(fisier.elibereaza()) != 0) return EsecScriere{Pas::Fisier, cale, errno};
  return std::nullopt;
}
