// Where the window's page may go: its own origin in the window, web and mail links to the
// system only from the user's click, nothing else anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platforma/navigare.h"

namespace {

TEST(Navigare, DecizieDupaAdresaFelSiGest) {
  using enum Navigare;
  const auto pagina = FelNavigare::AceeasiPagina;
  const auto noua = FelNavigare::FereastraNoua;
  const auto clic = Gest::AlUtilizatorului;
  const auto script = Gest::FaraGest;
  struct Caz {
    std::string uri;
    FelNavigare fel;
    Gest gest;
    Navigare asteptat;
  };
  std::vector<Caz> cazuri{
      {"app://velkora/", pagina, script, InFereastra},  // the first load and reloads
      {"app://velkora/assets/index.js", pagina, clic, InFereastra},
      {"app://velkora/", noua, clic, Refuzata},  // the page never opens a second window
      {"https://exemplu.ro/a", pagina, clic, InSistem},
      {"https://exemplu.ro/a", noua, clic, InSistem},
      {"http://exemplu.ro/", pagina, clic, InSistem},
      {"mailto:cineva@exemplu.ro", noua, clic, InSistem},
      {"https://exemplu.ro/a", pagina, script, Refuzata},  // location.href set by a script
      {"https://exemplu.ro/a", noua, script, Refuzata},    // window.open without a click
      {"mailto:cineva@exemplu.ro", pagina, script, Refuzata},
      {"file:///etc/passwd", pagina, clic, Refuzata},
      {"javascript:alert(1)", pagina, clic, Refuzata},
      {"app://velkorax/", pagina, clic, Refuzata},
      {"app://altul/", pagina, script, Refuzata},
      {"HTTPS://exemplu.ro/", pagina, clic, Refuzata},  // WebKit hands schemes in lower case
      {"", pagina, clic, Refuzata},
  };
  for (const auto& c : cazuri)
    EXPECT_EQ(decideNavigarea(c.uri, c.fel, c.gest), c.asteptat)
        << c.uri << " fel " << static_cast<int>(c.fel) << " gest " << static_cast<int>(c.gest);
}

}  // namespace
