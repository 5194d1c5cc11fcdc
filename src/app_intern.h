#pragma once
// Inside the App: the shared core objects and the handlers of the operation table.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app.h"
#include "chat.h"
#include "cunostinte.h"
#include "mcp.h"
#include "platforma/http.h"
#include "platforma/invelis.h"
#include "platforma/oprire.h"
#include "platforma/proces.h"
#include "platforma/rezultat.h"
#include "platforma/text.h"
#include "store.h"
#include "unelte.h"

// The answers running now, by conversation, each with the stop signal it checks. Any thread.
class RaspunsuriActive {
 public:
  // A new answer of the conversation; its signal is already raised once the exit has begun.
  std::shared_ptr<SemnalOprire> Incepe(const std::string& convId);
  // The answer has ended (call before its closing event).
  void Termina(const std::string& convId, const std::shared_ptr<SemnalOprire>& semnal);
  // Stops every answer of the conversation; true when at least one was running. Returns at once.
  bool Opreste(const std::string& convId);
  // Stops every answer, lets no new one run, and waits at most `asteptare` for them to end.
  void OpresteToate(std::chrono::milliseconds asteptare);

 private:
  std::mutex mu_;
  std::condition_variable gol_;
  std::multimap<std::string, std::shared_ptr<SemnalOprire>> active_;
  bool inchis_ = false;
};

// Built once by Pornire and never replaced. Answer and indexing tasks hold it by shared_ptr, so
// it outlives the App for as long as a task still runs. Members are destroyed bottom-up: the
// agent before the executor, client and gate it refers to.
struct Nucleu {
  std::shared_ptr<Invelis> ctx;
  std::shared_ptr<Store> store;
  // Commands' process groups that may still run; ended when the application exits.
  std::shared_ptr<GrupuriProcese> grupuri = std::make_shared<GrupuriProcese>();
  RaspunsuriActive raspunsuri;
  std::unique_ptr<Poarta> poarta;
  std::unique_ptr<ManagerMCP> mcp;  // the outside tools the executor runs
  std::unique_ptr<Executor> exec;
  std::unique_ptr<ClientHTTP> client;
  std::unique_ptr<Agent> agent;
  std::unique_ptr<Indexator> indexator;
};

// The handlers' two forms: `a` is the argument array, already checked against the operation's
// signature. Most need only the core objects; those that start a task keep the core alive with it.
using FunctieOperatie = Rezultat<Json>(Nucleu& n, const Json& a);
using FunctieOperatieCuSarcina = Rezultat<Json>(const std::shared_ptr<Nucleu>& n, const Json& a);

namespace operatii {
// Conversations and messages.
FunctieOperatie Conversatii, ConversatieNoua, SchimbaConversatie, ComutaGandirea, StergeConversatie,
    Mesaje, Aprobari, RaspundeAprobare, OpresteRaspuns;
FunctieOperatieCuSarcina Trimite;
// Status, settings and sources.
FunctieOperatie StareaCurenta, Setari, SalveazaSetari, Surse, SchimbaSursa, ComutaSursa,
    StergeSursa, AlegeFisier, AlegeFolder, DeschideInEditor;
FunctieOperatieCuSarcina AdaugaSursa, ReindexeazaSursa;
// Tool servers (app_mcp.cpp).
FunctieOperatie ServereMCP, AdaugaServerMCP, ComutaServerMCP, StergeServerMCP;
}  // namespace operatii

// The title a first message gives a new conversation: the trimmed text, cut to 60 code points
// followed by "…" when longer.
std::string titluDinMesaj(std::string_view text);

// Runs `sarcina` on a detached thread of its own; an error when no thread can be started.
Rezultat<void> pornesteSarcina(std::function<void()> sarcina);
