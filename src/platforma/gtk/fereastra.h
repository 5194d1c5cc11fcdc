#pragma once
// The desktop window: GTK 3 + WebKitGTK 4.1. The page is served from memory through the scheme
// app://velkora/; calls arrive through the message handler "velkora" (with reply) and each runs
// on a worker thread; events are batched onto the main thread and delivered to the page once it
// has called "__gata". The page/shell contract is written at the top of platforma/invelis.h.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platforma/invelis.h"
#include "platforma/pagina.h"
#include "platforma/rezultat.h"

// The hooks (LegaturiNucleu): `pornire` runs once the window exists, `oprire` on the main thread
// after the main loop has ended.
struct OptiuniFereastra : LegaturiNucleu {
  std::string titlu = "Velkora";
  // The name given to the desktop: program name, WM_CLASS and the icon's name in the theme.
  std::string numeProgram = "Velkora";
  int latime = 1380, inaltime = 880;
  int latimeMinima = 960, inaltimeMinima = 600;
  double fundal[4] = {247 / 255.0, 244 / 255.0, 238 / 255.0, 1.0};  // RGBA
  // The page's files by absolute path; fisierPagina unless a benchmark brings its own page.
  std::function<const FisierPagina*(std::string_view)> pagina = fisierPagina;
};

// Opens the window and runs GTK's main loop until the window is closed or SIGTERM/SIGINT
// arrives, then runs the shutdown hook. An error when GTK cannot start (no display).
Rezultat<void> ruleazaFereastra(const OptiuniFereastra& optiuni);
