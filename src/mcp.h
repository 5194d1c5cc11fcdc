#pragma once
// The MCP client: tool servers the user added, reached over stdio (a child process) or Streamable
// HTTP, whose tools reach the model only through the tool catalogue and the executor.
//
//   ManagerMCP        every stored server's connection, state and tools; the UnelteExterne that
//                     the catalogue and the executor ask (mcp.cpp)
//   ClientMCP         one JSON-RPC 2.0 session over a transport: initialize, tools/list,
//                     tools/call, and the server's own requests and notifications (mcp_client.cpp)
//   TransportMCP      how messages travel: transportStdio (mcp_stdio.cpp), transportHTTP
//                     (mcp_http.cpp)
//   imparteComanda, numeUnealtaMCP, textRezultatMCP   the rules in between (mcp_reguli.cpp)
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platforma/rezultat.h"
#include "platforma/text.h"
#include "store.h"
#include "unelte.h"

// ---------------------------------------------------------------------------------------------
// Rules

// The protocol version offered, and the ones accepted in a server's answer.
inline constexpr std::string_view versiuneMCP = "2025-11-25";
bool versiuneAcceptata(std::string_view v);

// The event (no data) that follows every change of a server's state or tool list.
inline constexpr std::string_view evenimentMCP = "velkora:mcp";

// A command line split into words like a shell does, without any expansion: white space
// separates words, '...' keeps everything literally, "..." keeps everything but \" \\ \$ \`
// and a backslash-newline, a backslash outside quotes escapes the next character, and a "#"
// that starts a word begins a comment. An error for an unfinished quote or no words at all.
Rezultat<std::vector<std::string>> imparteComanda(std::string_view linie);

// The name the model sees for `unealta` of `server`: "mcp__<server>__<unealta>", every character
// outside [A-Za-z0-9_-] as "_", cut to 64 bytes; a name already in `folosite` gets "_2", "_3"...
// (still within 64 bytes). The result is added to `folosite`.
std::string numeUnealtaMCP(std::string_view server, std::string_view unealta,
                           std::set<std::string>& folosite);

// The text a tools/call result gives the model (before the usual cut): text items joined by line
// feeds, media as a one-line mark, resource links as name and URI, structured content as JSON
// when there is no text, and "eroare: " in front when the server flags an error.
std::string textRezultatMCP(const Json& rezultat);

// "1.234.567": a byte count with dots between groups of three digits.
std::string numarCuPuncte(uint64_t n);

// ---------------------------------------------------------------------------------------------
// Transports

class TransportMCP {
 public:
  virtual ~TransportMCP() = default;
  // Starts the transport. Every message from the server goes to `laMesaj`, one at a time, in
  // order; `laSfarsit` runs once, with the reason, when the transport ends by itself.
  virtual Rezultat<void> Porneste(std::function<void(Json)> laMesaj,
                                  std::function<void(std::string)> laSfarsit) = 0;
  // Sends one message; the answer, if any, comes through `laMesaj`.
  virtual Rezultat<void> Trimite(const Json& mesaj) = 0;
  // Called once the session is initialised, with the protocol version agreed on; `asculta` says
  // whether the server announced messages of its own (a tool list that changes).
  virtual void Initializat(const std::string& versiune, bool asculta) {
    (void)versiune;
    (void)asculta;
  }
  // Ends the transport and waits for its threads; `laMesaj` and `laSfarsit` are not called after.
  virtual void Inchide() = 0;
  // What the transport can add to an error: for a child process, the last lines it wrote on its
  // standard error.
  virtual std::string Detalii() { return {}; }
};

// A child process started from the command line `comanda`, in a process group of its own,
// speaking newline-delimited JSON on its standard input and output; its standard error is kept
// in a 64 KiB ring. Closing sends end of file, then SIGTERM to the group, SIGKILL after 2 s.
std::unique_ptr<TransportMCP> transportStdio(const std::string& comanda);

// Streamable HTTP at `url` (http or https only).
std::unique_ptr<TransportMCP> transportHTTP(const std::string& url);

// ---------------------------------------------------------------------------------------------
// Client

struct UnealtaMCP {
  std::string Nume, Descriere;
  Json Schema = Json::object();  // the input schema as given
  bool DoarCitire = false;       // annotated readOnlyHint: true
};

struct TermeneMCP {
  std::chrono::milliseconds initializare{30000};
  std::chrono::milliseconds apel{120000};       // one tools/call, renewed by progress
  std::chrono::milliseconds apelMaxim{600000};  // however much progress arrives
  std::chrono::milliseconds cerere{60000};      // any other request
};

class ClientMCP {
 public:
  explicit ClientMCP(std::unique_ptr<TransportMCP> transport, TermeneMCP termene = {});
  ~ClientMCP();
  ClientMCP(const ClientMCP&) = delete;
  ClientMCP& operator=(const ClientMCP&) = delete;

  // Starts the transport, runs initialize and sends notifications/initialized. Fails when the
  // server does not answer in time, answers with an error or with a version not accepted.
  Rezultat<void> Initializeaza();
  // The whole tool list, following nextCursor.
  Rezultat<std::vector<UnealtaMCP>> Unelte();
  // Calls a tool; the result object, or the error's text ("eroare: ..." is added by the caller).
  // `oprit` (may be empty) is asked every few hundred milliseconds; when it says true the call
  // is cancelled with notifications/cancelled.
  Rezultat<Json> Apeleaza(const std::string& unealta, const Json& argumente,
                          const std::function<bool()>& oprit = {});
  // Any request; the result object or the error's message.
  Rezultat<Json> Cere(const std::string& metoda, Json parametri, std::chrono::milliseconds termen);

  // Runs (on a thread of the client's) when the server says its tool list changed.
  void LaSchimbareUnelte(std::function<void()> f);
  // Blocks until the transport ends (true, with the reason) or `cat` passes (false).
  bool AsteaptaSfarsit(std::chrono::milliseconds cat, std::string& motiv);
  // Ends the session: the transport closes, pending calls fail.
  void Inchide();
  std::string Detalii();
  std::string Versiune();

 private:
  struct Asteptare;
  void laMesaj(Json m);
  void laSfarsit(std::string motiv);
  std::string motivEsec(const std::string& eroare);
  Rezultat<Json> asteapta(const std::shared_ptr<Asteptare>& a, std::chrono::milliseconds termen,
                          std::chrono::milliseconds maxim, const std::function<bool()>& oprit);

  std::unique_ptr<TransportMCP> transport_;
  TermeneMCP termene_;
  std::mutex mu_;
  std::condition_variable cv_;
  int64_t urmatorul_ = 1;
  std::map<int64_t, std::shared_ptr<Asteptare>> asteptari_;
  bool terminat_ = false;
  bool inchis_ = false;
  std::string motiv_;
  std::string versiune_;
  std::function<void()> laSchimbare_;
  std::vector<std::thread> fire_;  // list refreshes started by notifications
};

// ---------------------------------------------------------------------------------------------
// The servers

// How one server is doing right now.
struct StareMCP {
  std::string Stare = "oprit";  // "oprit", "pornire", "conectat" or "eroare"
  std::string Detalii;
  std::vector<std::string> Unelte;  // the names the model sees
};

// {"id","nume","tip","tinta","activ","stare","detalii","unelte"}
Json inJson(const ServerMCP& s, const StareMCP& stare);

class ManagerMCP : public UnelteExterne {
 public:
  // `anunta` runs after every change of a server's state or tool list (any thread).
  ManagerMCP(std::shared_ptr<Store> store, std::function<void()> anunta, TermeneMCP termene = {});
  ~ManagerMCP() override;
  ManagerMCP(const ManagerMCP&) = delete;
  ManagerMCP& operator=(const ManagerMCP&) = delete;

  // Starts every active stored server in the background; returns at once.
  void PornesteToate();
  // Stops every server (stdin closed, SIGTERM, SIGKILL after 2 s) and waits for them.
  void Opreste();

  // The bridge's operations, with their argument checks and Romanian errors.
  Rezultat<Json> Lista();
  Rezultat<Json> Adauga(const std::string& nume, const std::string& tip, const std::string& tinta);
  Rezultat<Json> Comuta(const std::string& id, bool activ);
  Rezultat<bool> Sterge(const std::string& id);

  // UnelteExterne
  std::vector<DefUnealta> Definitii(const std::string& acces) override;
  bool NecesitaAprobare(const std::string& nume) override;
  Previzualizare Previzualizeaza(const std::string& nume, const std::string& argumente) override;
  bool Executa(const std::string& nume, const std::string& argumente, std::string& rezultat,
               const SemnalOprire* oprire = nullptr) override;

 private:
  struct Legatura;
  struct UnealtaOferita;
  void porneste(const ServerMCP& s);
  void opresteLegatura(const std::string& id);
  void ruleaza(std::shared_ptr<Legatura> l);
  void reface();
  std::optional<UnealtaOferita> gaseste(const std::string& nume);

  std::shared_ptr<Store> store_;
  std::function<void()> anunta_;
  TermeneMCP termene_;
  std::mutex mu_;
  bool oprit_ = false;
  std::map<std::string, std::shared_ptr<Legatura>> legaturi_;  // by server id
};
