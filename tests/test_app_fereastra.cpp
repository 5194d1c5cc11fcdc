// The real window under Xvfb (run through xvfb-run by cmake/teste.cmake; skipped without a
// display): the page loads and its first status refresh reaches the fake model server, the
// screenshot shows the page's colours, and SIGTERM ends the process with status 0 leaving a
// database that opens and reads.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platforma/proces.h"
#include "store.h"
#include "util/program.h"
#include "util/server_model.h"
#include "util/temp.h"

namespace {

using namespace std::chrono_literals;

bool aPrimitStarea(const ServerModel& server) {
  for (const auto& c : server.toate())
    if (c.cale == "/v1/models") return true;
  return false;
}

// The value of `cheie` in a desktop entry file; empty when absent.
std::string valoareDesktop(const std::string& fisier, const std::string& cheie) {
  std::ifstream f(fisier);
  std::string linie;
  while (std::getline(f, linie))
    if (linie.rfind(cheie + "=", 0) == 0) return linie.substr(cheie.size() + 1);
  return "";
}

// The share of the screen painted exactly in `culoare`.
double parte(const std::string& poza, const std::string& culoare) {
  auto r = ruleazaProces("convert", {poza, "-fill", "black", "+opaque", culoare, "-fill", "white",
                                     "-opaque", culoare, "-format", "%[fx:mean]", "info:"});
  return r.eroare.empty() ? std::atof(r.text.c_str()) : -1;
}

TEST(Fereastra, PaginaSeIncarcaSePicteazaSiInchidereaEsteCurata) {
  const char* ecran = std::getenv("DISPLAY");
  if (ecran == nullptr || *ecran == 0) GTEST_SKIP() << "fără ecran: rulează prin xvfb-run";

  DosarTemporar acasa;
  ServerModel server;
  const std::string config = acasa / ".config";
  const std::string cale = config + "/velkora/velkora.db";
  std::filesystem::create_directories(config + "/velkora");
  {
    auto db = DeschideStoreLa(cale);
    ASSERT_TRUE(db.store && db.eroare.ok()) << db.eroare.eroare();
    ASSERT_TRUE(db.store->SetSetare("server", server.adresa()).ok());
    (void)db.store->Inchide();
  }

  std::vector<std::string> env{"HOME=" + acasa.cale().string(), "XDG_CONFIG_HOME=" + config,
                               "DISPLAY=" + std::string(ecran), "PATH=/usr/bin:/bin",
                               "LIBGL_ALWAYS_SOFTWARE=1"};
  if (const char* xa = std::getenv("XAUTHORITY")) env.push_back("XAUTHORITY=" + std::string(xa));
  ProgramPornit app(VELKORA_BIN, {}, env, acasa / "stderr.txt");
  ASSERT_GT(app.pid(), 0);

  // The page calls StareaCurenta as soon as it runs: the proof that it loaded and the bridge works.
  const auto limita = std::chrono::steady_clock::now() + 180s;
  while (!aPrimitStarea(server) && app.traieste() && std::chrono::steady_clock::now() < limita)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(aPrimitStarea(server)) << app.erori();

  // The top-level window carries the title and the initial size (no window manager here).
  auto arbore = ruleazaProces("xwininfo", {"-root", "-children"});
  std::string id;
  std::size_t p = 0;
  while ((p = arbore.text.find("\"Velkora\"", p)) != std::string::npos) {
    auto inceput = arbore.text.rfind('\n', p) + 1;
    auto sf = arbore.text.find('\n', p);
    if (arbore.text.substr(p, sf - p).find("1380x880") != std::string::npos) {
      auto linie = arbore.text.substr(inceput, p - inceput);
      auto x = linie.find("0x");
      if (x != std::string::npos) id = linie.substr(x, linie.find(' ', x) - x);
    }
    p = sf;
  }
  ASSERT_FALSE(id.empty()) << arbore.text << arbore.eroare;
  // The minimum size, the icon, and the name the desktop entry groups the window by: both
  // halves of WM_CLASS are its StartupWMClass.
  auto prop = ruleazaProces("xprop", {"-id", id, "WM_NORMAL_HINTS", "WM_CLASS", "_NET_WM_ICON"});
  EXPECT_NE(prop.text.find("minimum size: 960 by 600"), std::string::npos) << prop.text;
  const std::string clasa = valoareDesktop(VELKORA_INTRARE_DESKTOP, "StartupWMClass");
  ASSERT_FALSE(clasa.empty());
  EXPECT_NE(prop.text.find("WM_CLASS(STRING) = \"" + clasa + "\", \"" + clasa + "\""),
            std::string::npos)
      << prop.text;
  EXPECT_NE(prop.text.find("Icon (48 x 48)"), std::string::npos) << prop.text.substr(0, 400);

  // The page paints shortly after its script ran; the window alone covers 58% of the screen.
  const std::string dosar = VELKORA_ARTEFACTE;
  std::filesystem::create_directories(dosar);
  const std::string poza = dosar + "/fereastra.png";
  // Painted: mostly the background #F7F4EE, the white header and panels, the green accent.
  double fundal = 0, alb = 0, verde = 0;
  const auto limitaPoza = std::chrono::steady_clock::now() + 90s;
  do {
    auto r = ruleazaProces("import", {"-window", "root", poza});
    ASSERT_EQ(r.eroare, "") << r.text;
    fundal = parte(poza, "#F7F4EE");
    alb = parte(poza, "#FFFFFF");
    verde = parte(poza, "#2E5B4E");
    if (fundal >= 0.2 && alb >= 0.02 && verde >= 0.0005) break;
    std::this_thread::sleep_for(500ms);
  } while (std::chrono::steady_clock::now() < limitaPoza);
  EXPECT_GE(fundal, 0.2) << "vezi " << poza;
  EXPECT_GE(alb, 0.02) << "vezi " << poza;
  EXPECT_GE(verde, 0.0005) << "vezi " << poza;
  // The window alone, as the published screenshot shows it.
  auto captura = ruleazaProces("import", {"-window", id, dosar + "/fereastra-captura.png"});
  EXPECT_EQ(captura.eroare, "") << captura.text;

  EXPECT_EQ(app.opreste(SIGTERM), 0) << app.erori();

  auto db = DeschideStoreLa(cale);
  ASSERT_TRUE(db.store && db.eroare.ok()) << db.eroare.eroare();
  EXPECT_EQ(db.store->Setare("server", ""), server.adresa());
  EXPECT_EQ(db.store->Setare("model", ""), "qwen38-flash-next");
  auto conv = db.store->Conversatii();
  EXPECT_TRUE(conv.ok()) << conv.eroare();
}

}  // namespace
