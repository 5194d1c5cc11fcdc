#pragma once
// velkora-web: the same core and page served to a browser on 127.0.0.1.
//
// The contract with the page (routes, status codes including the Host check's 403, the event
// stream, the ready handshake) is written once, at the top of platforma/invelis.h. Beyond it:
// no CORS headers are sent, every answer carries "X-Content-Type-Options: nosniff", and at most
// 64 connections are served at once, one request each.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platforma/invelis.h"
#include "platforma/pagina.h"
#include "platforma/rezultat.h"

// The hooks (LegaturiNucleu): `pornire` runs once the server listens, `oprire` after it stopped.
struct OptiuniWeb : LegaturiNucleu {
  int port = 0;  // 0: a free port
  std::function<const FisierPagina*(std::string_view)> pagina = fisierPagina;
};

// Binds 127.0.0.1, prints "http://127.0.0.1:PORT/?token=TOKEN" on standard output and serves
// until SIGTERM or SIGINT; then runs the shutdown hook and returns. An error when it cannot bind.
// Call from the main thread before any other thread exists (the two signals are blocked in every
// thread and taken by one of its own).
Rezultat<void> ruleazaServerWeb(const OptiuniWeb& optiuni);

// Parses the program's arguments ("--port N"); an error text for anything else.
Rezultat<int> portDinArgumente(int argc, char** argv);
