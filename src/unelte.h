#pragma once
// Tools and approval: the catalogue of tools offered to the model, the approval gate with its
// change preview, and the executor that runs one tool call and turns every outcome into text.
//
//   Unelte(acces)             the tool definitions for an access level ("scriere" unlocks writes)
//   UnelteExterne             tools from outside the core (MCP servers), offered after those
//   Poarta                    pending approval requests and the folders allowed for file writes
//   Executor::Executa         runs one call; success and failure are both result texts
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platforma/oprire.h"
#include "platforma/proces.h"
#include "platforma/text.h"
#include "store.h"
#include "timp.h"

// ---------------------------------------------------------------------------------------------
// Catalogue

// The function part of a tool definition. `Parameters` is the JSON Schema as raw JSON text, to be
// embedded in a request as JSON exactly as written (never re-formatted).
struct FunctieUnealta {
  std::string Name, Description, Parameters;
};

// One tool offered to the model (also the wire record of the chat-completion request).
struct DefUnealta {
  std::string Type = "function";
  FunctieUnealta Function;
};

// The seven read-only tools, followed by the three that change things when `acces` is exactly
// "scriere". A fresh list on every call.
std::vector<DefUnealta> Unelte(const std::string& acces);

// True for the tools that wait for the user's approval in mode "aprobare":
// "scrie_fisier", "ruleaza" and "ruleaza_ssh" (exact names).
bool necesitaAprobare(std::string_view unealta);

// The fixed text that stands for a password wherever arguments are shown or stored.
inline constexpr std::string_view mascaParola = "********";

// True for the one tool whose arguments carry a password, "ruleaza_ssh".
inline bool areParola(std::string_view unealta) {
  return unealta == "ruleaza_ssh";
}

// Replaces a non-empty "parola" (of any type) in the arguments object of a call of a tool that
// areParola by `mascaParola`; true when it did. Other tools' arguments and non-objects stay.
bool mascheazaParola(std::string_view unealta, Json& argumente);

// The call's arguments as shown to the user: the parsed object (an empty object when the text is
// not a JSON object), with a non-empty "parola" of "ruleaza_ssh" replaced by `mascaParola`.
Json argumenteMascate(const std::string& unealta, const std::string& argumente);

// ---------------------------------------------------------------------------------------------
// Approval gate

// The answer channel of one request: holds at most one decision.
struct CanalRaspuns {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<bool> decizie;
  std::chrono::steady_clock::time_point expira;  // registration time + the gate's expiry
};

// One action waiting for the user's decision.
struct CerereAprobare {
  std::string ID, ConvID, Unealta;
  Json Argument = Json::object();  // masked arguments object (argumenteMascate)
  std::string Titlu, Tinta, Diff;
  int64_t Adaugate = 0, Sterse = 0;
  Timp Ceruta;
  std::shared_ptr<CanalRaspuns> raspuns;  // created by the gate at registration; not serialised
};

// {"id","conv_id","unealta","argument","titlu","tinta","diff","adaugate","sterse","ceruta"};
// "ceruta" as RFC 3339. Serialise with jsonText: the fields may carry outside bytes.
Json inJson(const CerereAprobare& c);

// The change preview of a file write.
struct Diferenta {
  std::string text;
  int64_t adaugate = 0, sterse = 0;
};

// Line-set comparison: removed lines ("- ") of `vechi` first, then added lines ("+ ") of `nou`;
// cut at 8000 bytes with "\n…(diff taiat)"; "(fără modificări față de conținutul de pe disc)"
// when nothing differs. The counts cover every line even when the text is cut.
Diferenta diferenta(std::string_view vechi, std::string_view nou);

// The five preview values of an action, and whether it may run at all.
struct Previzualizare {
  std::string Titlu, Tinta, Diff;
  int64_t Adaugate = 0, Sterse = 0;
  // Not empty when the arguments cannot be run as shown (a zero byte in them): the result text
  // to give instead of asking the user. Tinta is then empty and Diff holds this text.
  std::string Refuz;
};

// Tools that live outside the core (the MCP servers). They are offered after the built-in ones,
// run by the executor and approved through the gate like the built-in ones. Any thread.
class UnelteExterne {
 public:
  virtual ~UnelteExterne() = default;
  // The definitions offered at this access level, in order.
  virtual std::vector<DefUnealta> Definitii(const std::string& acces) = 0;
  // True when `nume` is one of them and, in mode "aprobare", waits for the user's approval.
  virtual bool NecesitaAprobare(const std::string& nume) = 0;
  // The approval request's preview of a call.
  virtual Previzualizare Previzualizeaza(const std::string& nume, const std::string& argumente) = 0;
  // Runs the call; false (and no text) when `nume` is not one of these tools. A raised `oprire`
  // ends a running call at once with textOprit (the server is told to drop it).
  virtual bool Executa(const std::string& nume, const std::string& argumente, std::string& rezultat,
                       const SemnalOprire* oprire = nullptr) = 0;
};

// The whole catalogue: the built-in tools, then the outside ones (none when `externe` is null).
std::vector<DefUnealta> Unelte(const std::string& acces, UnelteExterne* externe);

class Poarta {
 public:
  // How long a request waits for the user before it counts as rejected (600 s; shorter in tests).
  explicit Poarta(std::chrono::milliseconds expirare = std::chrono::seconds(600));
  Poarta(const Poarta&) = delete;
  Poarta& operator=(const Poarta&) = delete;

  // Title, target, preview and line counts for a call (reads the file on disk for a write).
  // The target of a write is where it really lands (caleReala): links on the way are followed,
  // so the user approves, and the folder rule checks, the file that will change.
  // Never fails: unreadable arguments give empty values.
  static Previzualizare PregatesteCerere(const std::string& unealta, const std::string& argumente);

  // True when a "scrie_fisier" target lies inside a folder the user allowed earlier in this run.
  bool EstePermis(const std::string& unealta, const std::string& tinta);

  // Registration and waiting as separate steps, so the page is told of a request only once it
  // is pending:  poarta.Inregistreaza(c); emit(aprobare); bool ok = poarta.Asteapta(c);
  // Inregistreaza creates c.raspuns and starts the expiry clock.
  void Inregistreaza(CerereAprobare& cerere);
  // Blocks until the decision or the expiry; true only for an approval. Call from the task that
  // registered the request, once. A raised `oprire` ends the wait at once: the request is
  // withdrawn (it leaves InAsteptare) and the result is false, whatever the user answers.
  bool Asteapta(const CerereAprobare& cerere, const SemnalOprire* oprire = nullptr);
  // Both steps in one call, with `anunta` run between them (may be empty).
  bool Cere(CerereAprobare cerere, const std::function<void()>& anunta = {});

  // Delivers the user's decision; false when no request with that ID is pending. On approval of
  // a file write, `folder` (when not empty) is allowed for later writes below it only when it is
  // the folder that holds the request's target (the one shown to the user, compared after
  // cleaning); any other folder is ignored while the decision still applies.
  bool Raspunde(const std::string& id, bool ok, const std::string& folder);

  // The pending requests of all conversations, earliest first.
  std::vector<CerereAprobare> InAsteptare();

 private:
  std::chrono::milliseconds expirare_;
  std::mutex mu_;  // guards both maps; never held while waiting
  std::map<std::string, CerereAprobare> cereri_;
  std::map<std::string, bool> permise_;  // cleaned folders
};

// ---------------------------------------------------------------------------------------------
// Executor

// Runs one tool call and returns the text for the model; never fails and keeps no state between
// calls, so one executor serves every conversation at once. It does not consult the gate.
class Executor {
 public:
  // `externe` (may be null) runs the names that are not built in; it must outlive the executor.
  // `grupuri` keeps the process groups that commands leave running (background jobs), so that
  // the application can end them at exit; without it they are left alone.
  Executor(std::shared_ptr<Store> store, Poarta& poarta, UnelteExterne* externe = nullptr,
           std::shared_ptr<GrupuriProcese> grupuri = nullptr);

  // The outside tools this executor runs; null when none.
  UnelteExterne* Externe() const { return externe; }

  // `argumente` is the call's JSON text; anything but a JSON object reads as no keys, and a key
  // that is missing or not a string reads as "". An unknown name gives
  // "unealta necunoscuta: <nume>"; arguments holding U+0000 give Argumente::refuzNul's text.
  // `tintaVazuta`, for "scrie_fisier", is the target the user was shown (PregatesteCerere): the
  // file is written exactly there, and a link met on the way fails the write. When empty, the
  // write goes where "cale" really leads (caleReala), again without following links afterwards.
  // A raised `oprire` ends a running command, SSH session or web transfer at once; the call
  // then gives textOprit.
  std::string Executa(const std::string& nume, const std::string& argumente,
                      const std::string& tintaVazuta = {},
                      const SemnalOprire* oprire = nullptr) const;

 private:
  std::shared_ptr<Store> store;
  UnelteExterne* externe;
  [[maybe_unused]] Poarta& poarta;  // shared with the agent; the executor never consults it
  std::shared_ptr<GrupuriProcese> grupuri;
};
