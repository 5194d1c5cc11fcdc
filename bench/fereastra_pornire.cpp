// Start-up time and idle memory of the velkora window beside a bare WebKitGTK window showing an
// empty page, measured in the same run under the same X server (bench/fereastra.sh).
//   velkora-bench-pornire <build folder> [rounds]
// velkora counts as ready when the page's first status refresh reaches the fake model server
// (the page calls it right after its ready handshake); the bare window when its page has loaded.
// Memory is the PSS summed over the program and every process below it (web, network), read
// after eight idle seconds, and printed per process for each round.
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store.h"
#include "util/fisier.h"
#include "util/program.h"
#include "util/server_model.h"
#include "util/temp.h"

namespace {

using Ceas = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every process whose ancestry leads to `radacina`, itself included.
std::set<int> descendenti(int radacina) {
  std::set<int> toate{radacina};
  bool crescut = true;
  while (crescut) {
    crescut = false;
    DIR* d = opendir("/proc");
    if (!d) break;
    while (dirent* e = readdir(d)) {
      int pid = std::atoi(e->d_name);
      if (pid <= 0 || toate.count(pid)) continue;
      const std::string s = citesteTot("/proc/" + std::to_string(pid) + "/stat");
      auto p = s.rfind(')');
      if (p == std::string::npos) continue;
      std::istringstream in(s.substr(p + 2));
      char stare;
      int ppid = 0;
      in >> stare >> ppid;
      if (toate.count(ppid)) {
        toate.insert(pid);
        crescut = true;
      }
    }
    closedir(d);
  }
  return toate;
}

// PSS in MB of the program and each process below it, by role: the program itself (UI), the
// web content process and the network process.
struct Pss {
  double ui = 0, web = 0, retea = 0, alte = 0;
  double total() const { return ui + web + retea + alte; }
};

Pss pssMB(int radacina) {
  Pss m;
  for (int pid : descendenti(radacina)) {
    long kb = 0;
    std::ifstream f("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string linie;
    while (std::getline(f, linie))
      if (linie.rfind("Pss:", 0) == 0) kb += std::atol(linie.c_str() + 4);
    std::ifstream c("/proc/" + std::to_string(pid) + "/comm");
    std::string nume;
    std::getline(c, nume);
    double mb = kb / 1024.0;
    if (pid == radacina) {
      m.ui += mb;
    } else if (nume.find("WebKitWeb") != std::string::npos) {
      m.web += mb;
    } else if (nume.find("WebKitNetwork") != std::string::npos) {
      m.retea += mb;
    } else {
      m.alte += mb;
    }
  }
  return m;
}

std::vector<std::string> mediu(const std::string& acasa) {
  std::vector<std::string> env{"HOME=" + acasa, "XDG_CONFIG_HOME=" + acasa + "/.config",
                               "PATH=/usr/bin:/bin"};
  for (const char* v : {"DISPLAY", "XAUTHORITY"})
    if (const char* x = std::getenv(v)) env.push_back(std::string(v) + "=" + x);
  return env;
}

struct Masura {
  double ms = -1, mb = -1;
  Pss pss;
};

Masura fereastraGoala(const std::string& build, const DosarTemporar& acasa) {
  Masura m;
  auto t0 = Ceas::now();
  ProgramPornit p(build + "/velkora-bench-gol", {}, mediu(acasa.cale()), acasa / "gol.err");
  if (p.linie() != "gata") return m;
  m.ms = std::chrono::duration<double, std::milli>(Ceas::now() - t0).count();
  std::this_thread::sleep_for(8s);
  m.pss = pssMB(p.pid());
  m.mb = m.pss.total();
  p.opreste(SIGTERM);
  return m;
}

Masura velkora(const std::string& build, const DosarTemporar& acasa, ServerModel& server) {
  Masura m;
  const std::string config = acasa / ".config";
  std::filesystem::create_directories(config + "/velkora");
  {
    auto db = DeschideStoreLa(config + "/velkora/velkora.db");
    if (!db.store) return m;
    (void)db.store->SetSetare("server", server.adresa());
    (void)db.store->Inchide();
  }
  std::size_t inainte = server.toate().size();
  auto t0 = Ceas::now();
  ProgramPornit p(build + "/velkora", {}, mediu(acasa.cale()), acasa / "velkora.err");
  auto gata = [&] {
    auto toate = server.toate();
    for (std::size_t i = inainte; i < toate.size(); ++i)
      if (toate[i].cale == "/v1/models") return true;
    return false;
  };
  while (!gata()) {
    if (!p.traieste() || Ceas::now() - t0 > 120s) {
      std::fprintf(stderr, "velkora nu a ajuns gata:\n%s\n", p.erori().c_str());
      return m;
    }
    std::this_thread::sleep_for(2ms);
  }
  m.ms = std::chrono::duration<double, std::milli>(Ceas::now() - t0).count();
  std::this_thread::sleep_for(8s);
  m.pss = pssMB(p.pid());
  m.mb = m.pss.total();
  p.opreste(SIGTERM);
  return m;
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "folosire: velkora-bench-pornire <dosar build> [runde]\n");
    return 2;
  }
  const std::string build = argv[1];
  const int runde = argc > 2 ? std::atoi(argv[2]) : 3;
  ServerModel server;
  std::vector<double> tGol, tApp, mGol, mApp;
  // One home for each program through every round: the accessibility bus that the first round
  // starts is named on the X server by a path under that home, and later rounds look it up.
  DosarTemporar a, b;
  for (int i = 0; i < runde; ++i) {
    auto g = fereastraGoala(build, a);
    auto v = velkora(build, b, server);
    if (g.ms < 0 || v.ms < 0) {
      std::fprintf(stderr, "runda %d eșuată (gol %.0f ms, velkora %.0f ms)\n", i + 1, g.ms, v.ms);
      return 1;
    }
    std::printf("runda %d: fereastră goală %.0f ms %.0f MB | velkora %.0f ms %.0f MB\n", i + 1,
                g.ms, g.mb, v.ms, v.mb);
    for (const auto& [nume, m] : {std::pair{"fereastră goală", g.pss}, std::pair{"velkora", v.pss}})
      std::printf("  PSS %-16s UI %.1f MB, web %.1f MB, rețea %.1f MB, altele %.1f MB\n", nume,
                  m.ui, m.web, m.retea, m.alte);
    tGol.push_back(g.ms);
    tApp.push_back(v.ms);
    mGol.push_back(g.mb);
    mApp.push_back(v.mb);
  }
  double rt = mediana(tApp) / mediana(tGol), rm = mediana(mApp) / mediana(mGol);
  std::printf(
      "pornire până la pagina gata: velkora %.0f ms, fereastră goală %.0f ms, raport %.2f "
      "(țintă <= 1.20)\n",
      mediana(tApp), mediana(tGol), rt);
  std::printf(
      "memorie PSS în repaus: velkora %.0f MB, fereastră goală %.0f MB, raport %.2f "
      "(țintă <= 1.10)\n",
      mediana(mApp), mediana(mGol), rm);
  return 0;
}
