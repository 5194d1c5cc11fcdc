// Entry point of the desktop app: one window showing the embedded page, bound to the App.
//   velkora [--help | --version]
#include <string>

#include "app.h"
#include "platforma/argumente.h"
#include "platforma/gtk/fereastra.h"
#include "platforma/jurnal.h"
#include "versiune.h"

namespace {

constexpr Informativ kInfo{"velkora", VELKORA_VERSIUNE, "Deschide fereastra asistentului Velkora."};

}  // namespace

int main(int argc, char** argv) {
  if (auto stare = raspundeInformativ(argc, argv, kInfo)) return *stare;
  if (argc > 1) return argumentGresit(kInfo, "argument necunoscut: " + std::string(argv[1]));
  OptiuniFereastra optiuni;
  optiuni.numeProgram = VELKORA_ID;
  leagaApp(optiuni);
  incheieProgram(ruleazaFereastra(optiuni));
}
