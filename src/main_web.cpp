// Entry point of velkora-web: the core and the page served to a browser on 127.0.0.1.
//   velkora-web [--port N | --help | --version]
#include "app.h"
#include "platforma/argumente.h"
#include "platforma/jurnal.h"
#include "platforma/web/server.h"
#include "versiune.h"

namespace {

constexpr Informativ kInfo{"velkora-web", VELKORA_VERSIUNE,
                           "Servește asistentul Velkora unui navigator, pe 127.0.0.1.", "--port N",
                           "portul ascultat (0 sau lipsă: unul liber)"};

}  // namespace

int main(int argc, char** argv) {
  if (auto stare = raspundeInformativ(argc, argv, kInfo)) return *stare;
  auto port = portDinArgumente(argc, argv);
  if (!port.ok()) return argumentGresit(kInfo, port.eroare());
  OptiuniWeb optiuni;
  optiuni.port = *port;
  leagaApp(optiuni);
  incheieProgram(ruleazaServerWeb(optiuni));
}
