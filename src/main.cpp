// Entry point of the desktop app: one window showing the embedded page, bound to the App.
//   velkora [--help | --version]
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app.h"
#include "platforma/argumente.h"
#include "platforma/gtk/fereastra.h"
#include "platforma/invelis.h"
#include "versiune.h"

namespace {

constexpr Informativ kInfo{"velkora", VELKORA_VERSIUNE,
                           "folosire: velkora [--help | --version]\n"
                           "Deschide fereastra asistentului Velkora.\n"
                           "\n"
                           "  --help     arată acest text și iese\n"
                           "  --version  arată versiunea și iese\n"};

}  // namespace

int main(int argc, char** argv) {
  if (auto stare = raspundeInformativ(argc, argv, kInfo)) return *stare;
  if (argc > 1) return argumentGresit(kInfo, "argument necunoscut: " + std::string(argv[1]));
  auto app = std::make_shared<App>();
  OptiuniFereastra optiuni;
  optiuni.numeProgram = VELKORA_ID;
  optiuni.apel = [app](std::string_view op, const Json& args) { return app->Apeleaza(op, args); };
  optiuni.pornire = [app](std::shared_ptr<Invelis> ctx) { app->Pornire(std::move(ctx)); };
  optiuni.oprire = [app] { app->Oprire(); };
  auto r = ruleazaFereastra(optiuni);
  if (!r.ok()) iesireFatala(r.eroare());
  std::fflush(stdout);
  std::fflush(stderr);
  // Answer and indexing tasks still running are not awaited; end without tearing anything down
  // under them.
  _exit(0);
}
