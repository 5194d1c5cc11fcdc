#pragma once
// The shell around the core: what the bridge needs from the window or from the loopback web
// server. Two implementations: platforma/gtk (GTK 3 + WebKitGTK 4.1) and platforma/web
// (cpp-httplib on 127.0.0.1). The core never sees which one runs.
//
// What the page and the shells agree on (both transports):
//   Window (WebKit, origin app://velkora/):
//     call   window.webkit.messageHandlers.velkora.postMessage({op: "Trimite", args: [id, text]})
//            (a JSON text of the same object is accepted too). The promise resolves with
//            {ok: <JSON value, null for none>} on success or {eroare: "<Romanian text>"}.
//     events the shell calls window.__velkoraEvenimente([[nume, date], ...]): one batch of
//            events in the order they were sent; `date` is the event's value or null.
//     ready  once __velkoraEvenimente is defined, the page calls the operation "__gata" (args []).
//            Events wait in the shell until then, and again after a reload or a crashed web
//            process until the page calls "__gata" once more.
//   Browser (velkora-web, http://127.0.0.1:PORT/?token=TOKEN):
//     page   GET /, /assets/...: the embedded page, from memory.
//     token  the page reads it from its first address, keeps it in sessionStorage for reloads
//            of the tab and removes it from the visible address (history.replaceState).
//     call   POST /api/<op>, body the JSON array of arguments, "Authorization: Bearer TOKEN":
//            200 result (null for none), 422 {"eroare": text}, 400 {"eroare": text} for a body
//            that is not an array of the right length and types, 401 bad token, 404 unknown op,
//            413 body over 16 MiB, 411 no announced length.
//     host   every request whose Host is not 127.0.0.1:PORT or localhost:PORT gets 403, and a
//            GET with a body gets 400. Host, token and size are decided from the request head
//            before any body byte is read.
//     events EventSource /api/evenimente?token=TOKEN: "id: <n>" (increasing), "event: <nume>",
//            "data: <JSON or null>". Recent events are kept in a bounded ring (10,000 events or
//            16 MiB); a stream that reconnects with Last-Event-ID first gets every kept event
//            after that id, and events emitted while no stream is connected wait for the next
//            one. The page relies on EventSource's own reconnection.
//            "__gata" is answered with null there too; nothing waits for it.
//   Event names: "velkora:<conversation id>" (one agent event each, {"tip":"inchis"} last),
//   "velkora:indexare" ({"id": source id, "fisiere_gata": n, "fisiere_total": n, "fragmente": n,
//   "octeti": n}: how far an indexing run has come, at most 10 times a second while it goes and
//   once at its end), "velkora:surse" (no data, after every indexing run) and "velkora:mcp" (no
//   data, after every change of a tool server's state or tool list).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platforma/rezultat.h"
#include "platforma/text.h"

// The operation the page calls once it can receive events (the ready handshake above).
inline constexpr std::string_view operatiaGata = "__gata";

// How a call of the page ended. The web transport maps these to 200, 404, 400 and 422.
enum class FelRaspuns { Ok, OperatieNecunoscuta, ArgumenteGresite, Esec };

struct RaspunsApel {
  FelRaspuns fel = FelRaspuns::Ok;
  Json rezultat;       // the operation's result (null for none) when fel == Ok
  std::string eroare;  // the Romanian error text otherwise
};

// Runs one call of the page: the operation's name and the JSON array of its arguments. Both
// shells call it on a worker thread, never on the thread that serves the page.
using Dispecer = std::function<RaspunsApel(std::string_view operatie, const Json& argumente)>;

class Invelis {
 public:
  virtual ~Invelis() = default;

  // Sends the named event to the page. `date` is the JSON text of its data value, or "null" for
  // an event without data. Any thread; never blocks on the page; events leave in call order.
  virtual void Emite(const std::string& nume, const std::string& date) = 0;

  // The system's open-file / choose-folder dialog with this title. The chosen path, "" when the
  // user cancels, or an error where no dialog can be shown. Any thread; blocks until answered.
  virtual Rezultat<std::string> AlegeFisier(const std::string& titlu) = 0;
  virtual Rezultat<std::string> AlegeFolder(const std::string& titlu) = 0;

  // Opens the URL with the system's default handler; a failure is only logged. Any thread.
  virtual void DeschideURL(const std::string& url) = 0;

  // Writes the message, prefixed with the date and time, to the shell's log and ends the
  // process at once with exit status 1.
  [[noreturn]] virtual void Fatal(const std::string& mesaj) = 0;
};

// What a shell runs of the core; the options of both shells carry these hooks.
struct LegaturiNucleu {
  Dispecer apel;  // the page's calls
  // Start-up hook, run on a task of its own once the shell can emit; shutdown hook, run after
  // the shell has stopped serving the page.
  std::function<void(std::shared_ptr<Invelis>)> pornire;
  std::function<void()> oprire;
};
