/*
 * Cleans, splits and joins paths by their text alone, with curataCale at the centre: elementeCale
 * splits on "/", curataCale rebuilds a path from those elements, and joining, the parent folder
 * and "~" expansion all end in a call to it. Only dosarAcasa reads anything outside its arguments:
 * the environment and the password database.
 */
#include "platforma/cale.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::vector<std::string_view> elementeCale(std::string_view cale) {
  std::vector<std::string_view> lista;
  std::size_t inceput = 0;
  while (inceput <= cale.size()) {
    std::size_t sfarsit = cale.find('/', inceput);
    if (sfarsit == std::string_view::npos) sfarsit = cale.size();
    const std::string_view e = cale.substr(inceput, sfarsit - inceput);
    if (!e.empty() && e != ".") lista.push_back(e);
    inceput = sfarsit + 1;
  }
  return lista;
}

std::string curataCale(std::string_view cale) {
  if (cale.empty()) return ".";
  const bool absoluta = cale.front() == '/';
  std::vector<std::string_view> elemente;
  // ".." pops a real element, stays at the root, or is kept when there is nothing before it in a
  // relative path.
  for (const std::string_view e : elementeCale(cale)) {
    if (e == "..") {
      // A ".." left earlier has nothing real to cancel, so leading ones pile up: "a/../../b"
      // pushes and pops "a", keeps "..", and ends as "../b".
      if (!elemente.empty() && elemente.back() != "..") {
        elemente.pop_back();
      } else if (!absoluta) {
        elemente.push_back(e);
      }
      continue;
    }
    elemente.push_back(e);
  }
  std::string iesire = absoluta ? "/" : "";
  for (std::size_t i = 0; i < elemente.size(); ++i) {
    if (i > 0) iesire += '/';
    iesire += elemente[i];
  }
  // An absolute path with no elements is already "/", so only a relative one that cleans away
  // entirely becomes ".", as "a/.." does.
  return iesire.empty() ? "." : iesire;
}

std::string unesteCai(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return "";
  if (a.empty()) return curataCale(b);
  if (b.empty()) return curataCale(a);
  std::string s(a);
  s += '/';
  s += b;
  return curataCale(s);
}

std::string dosarParinte(std::string_view cale) {
  const std::string curata = curataCale(cale);
  // The cleaned path never ends in "/" (except the root), so this is the separator before the last
  // element; "/a" finds it at 0 and yields "/".
  const std::size_t ultim = curata.rfind('/');
  if (ultim == std::string::npos) return ".";
  if (ultim == 0) return "/";
  return curata.substr(0, ultim);
}

bool esteInDosar(std::string_view cale, std::string_view dosar) {
  if (dosar == ".") {
    // The current folder holds every relative path that does not climb out of it.
    return !cale.empty() && cale.front() != '/' && cale != ".." && !cale.starts_with("../");
  }
  if (dosar.empty() || cale.size() < dosar.size()) return false;
  if (cale.substr(0, dosar.size()) != dosar) return false;
  if (cale.size() == dosar.size()) return true;
  // A whole-element match: the folder is the root, or the next byte starts a new element.
  return dosar.back() == '/' || cale[dosar.size()] == '/';
}

std::string dosarAcasa() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // sysconf can answer -1 when the system sets no bound, hence the 16384-byte fallback.
  long marime = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> tampon(marime > 0 ? static_cast<std::size_t>(marime) : 16384);
  passwd intrare{};
  passwd* gasit = nullptr;
  if (getpwuid_r(getuid(), &intrare, tampon.data(), tampon.size(), &gasit) == 0 &&
      gasit != nullptr && gasit->pw_dir != nullptr) {
    return gasit->pw_dir;
  }
  return "";
}

std::string extinde(std::string_view cale) {
  if (cale.empty() || cale.front() != '~') return std::string(cale);
  // Dropping only the "~" and letting unesteCai add the separator makes "~a" and "~/a" both give
  // home/a.
  return unesteCai(dosarAcasa(), cale.substr(1));
}
