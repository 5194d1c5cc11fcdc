#pragma once
// velkora-web: the same core and page served to a browser on 127.0.0.1.
//
// Contract with the page (see platforma/invelis.h):
//   GET  /, /assets/...                the embedded page; it reads TOKEN from its first address
//   POST /api/<Operation>              body: JSON array of arguments; "Authorization: Bearer TOKEN"
//        200 result (null for none) | 422 {"eroare": text} | 400 {"eroare": text} (not an array
//        of the right length and types) | 401 wrong token | 404 unknown operation |
//        413 body over 16 MiB | 411 no body length
//   GET  /api/evenimente?token=TOKEN   Server-Sent Events: "id: <n>" / "event: <name>" /
//        "data: <JSON|null>". The most recent events (10,000 or 16 MiB) are kept: a stream that
//        comes back with Last-Event-ID first gets every kept event after it; a stream that
//        connects without one while no other is connected gets those emitted since the last
//        stream went away.
//   The operation "__gata" is answered with null (the window's ready handshake; nothing waits
//   here).
// Host, token and announced size are decided from the request head before any body byte is
// read (403, 401, 413 at once); requests whose Host is not 127.0.0.1:PORT or localhost:PORT get
// 403; no CORS headers are sent; every answer carries "X-Content-Type-Options: nosniff"; at most
// 64 connections are served at once, one request each.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platforma/invelis.h"
#include "platforma/pagina.h"
#include "platforma/rezultat.h"

struct OptiuniWeb {
  int port = 0;  // 0: a free port
  std::function<const FisierPagina*(std::string_view)> pagina = fisierPagina;
  Dispecer apel;
  std::function<void(std::shared_ptr<Invelis>)> pornire;  // run on a task of its own
  std::function<void()> oprire;                           // run after the server has stopped
};

// Binds 127.0.0.1, prints "http://127.0.0.1:PORT/?token=TOKEN" on standard output and serves
// until SIGTERM or SIGINT; then runs the shutdown hook and returns. An error when it cannot bind.
// Call from the main thread before any other thread exists (the two signals are blocked in every
// thread and taken by one of its own).
Rezultat<void> ruleazaServerWeb(const OptiuniWeb& optiuni);

// Parses the program's arguments ("--port N"); an error text for anything else.
Rezultat<int> portDinArgumente(int argc, char** argv);
