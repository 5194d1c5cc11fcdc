// Entry point of the desktop app: one window showing the embedded page, bound to the App.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app.h"
#include "platforma/gtk/fereastra.h"
#include "platforma/invelis.h"

int main() {
  auto app = std::make_shared<App>();
  OptiuniFereastra optiuni;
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
