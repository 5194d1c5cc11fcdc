// Entry point of velkora-web: the core and the page served to a browser on 127.0.0.1.
//   velkora-web [--port N | --help | --version]
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app.h"
#include "platforma/argumente.h"
#include "platforma/invelis.h"
#include "platforma/web/server.h"
#include "versiune.h"

namespace {

constexpr Informativ kInfo{"velkora-web", VELKORA_VERSIUNE,
                           "folosire: velkora-web [--port N | --help | --version]\n"
                           "Servește asistentul Velkora unui navigator, pe 127.0.0.1.\n"
                           "\n"
                           "  --port N   portul ascultat (0 sau lipsă: unul liber)\n"
                           "  --help     arată acest text și iese\n"
                           "  --version  arată versiunea și iese\n"};

}  // namespace

int main(int argc, char** argv) {
  if (auto stare = raspundeInformativ(argc, argv, kInfo)) return *stare;
  auto port = portDinArgumente(argc, argv);
  if (!port.ok()) return argumentGresit(kInfo, port.eroare());
  auto app = std::make_shared<App>();
  OptiuniWeb optiuni;
  optiuni.port = *port;
  optiuni.apel = [app](std::string_view op, const Json& args) { return app->Apeleaza(op, args); };
  optiuni.pornire = [app](std::shared_ptr<Invelis> ctx) { app->Pornire(std::move(ctx)); };
  optiuni.oprire = [app] { app->Oprire(); };
  auto r = ruleazaServerWeb(optiuni);
  if (!r.ok()) iesireFatala(r.eroare());
  std::fflush(stdout);
  std::fflush(stderr);
  // Running tasks are not awaited; nothing is torn down under them.
  _exit(0);
}
