#pragma once
// The App: the one object bound to the page. `Pornire` opens the store and builds the core
// objects that every operation shares; `Oprire` closes the store. The page reaches the core only
// through `Apeleaza`: one table from operation name ("Trimite", "Surse", ...) to a handler that
// takes the JSON array of arguments and gives a JSON result or a Romanian error text. Both shells
// (the window and velkora-web) dispatch through it and know none of the operations.
//
// Threads: every method may be called from any thread, several calls at once. Calls that arrive
// before Pornire has finished wait for it; calls after Oprire fail with an error. Answer and
// indexing tasks run on threads of their own and are never awaited.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platforma/invelis.h"
#include "platforma/text.h"

// The model written at start when the setting "model" is absent or empty.
inline constexpr const char* kModelImplicit = "qwen38-flash-next";

struct Nucleu;  // the store, gate, executor, HTTP client, agent and indexer built by Pornire

class App {
 public:
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Start-up hook, called once by the shell on a task of its own. Opens the store (a failure
  // ends the process through ctx->Fatal with "nu pot deschide baza de date: ..."),
  // writes the default settings and builds the shared core objects.
  void Pornire(std::shared_ptr<Invelis> ctx);

  // Shutdown hook, called once by the shell when the application quits: closes the store.
  // Tasks still running then get errors from the store; they are not awaited.
  void Oprire();

  // Runs the page's operation `operatie` with `argumente` (a JSON array).
  RaspunsApel Apeleaza(std::string_view operatie, const Json& argumente);

  // True when the table has an operation of that name.
  static bool ExistaOperatie(std::string_view operatie);

 private:
  enum class Faza { Pornire, Gata, Oprita };
  // Waits for Pornire; null after Oprire.
  std::shared_ptr<Nucleu> asteaptaNucleu();

  std::mutex mu_;
  std::condition_variable schimbare_;
  Faza faza_ = Faza::Pornire;
  std::shared_ptr<Nucleu> nucleu_;
};

// Binds a new App to a shell: the page's calls, the start-up and the shutdown hook go to it, and
// the hooks keep it alive for as long as the shell holds them.
void leagaApp(LegaturiNucleu& invelis);
