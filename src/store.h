#pragma once
// The persistent store: one SQLite file in the user's data folder holding conversations,
// messages, knowledge-base sources with their fragments, and settings. Every operation is one or
// two statements in autocommit mode; the pool may be used from any thread at once.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platforma/rezultat.h"
#include "platforma/text.h"
#include "timp.h"

struct Conversatie {
  std::string ID, Titlu, Model, Mod, Acces;
  bool Gandire = true;
  Timp Creata, Atinsa;
  int64_t NrMesaje = 0;  // filled only by Conversatii()
};

struct Mesaj {
  std::string ID, ConvID, Rol, Text;
  std::string Unelte;  // raw JSON of the tool trace; empty when none
  Timp Creat;
};

struct Sursa {
  std::string ID, Nume, Tip, Cale, Colectie, Descriere;
  bool Activa = true;
  std::string Stare, Detalii;
  int64_t Fragmente = 0;
  int64_t Octeti = 0;
  std::optional<Timp> Indexata;
};

// A tool server the user added: "stdio" runs the command line `Tinta`, "http" talks to the URL.
struct ServerMCP {
  std::string ID, Nume, Tip, Tinta;
  bool Activ = true;
  Timp Creat;
};

struct Potrivire {
  std::string Sursa, Descriere, Radacina, Cale, Text;
};

// JSON forms sent to the page.
Json inJson(const Conversatie& c);
Json inJson(const Mesaj& m);
Json inJson(const Sursa& s);
Json inJson(const Potrivire& p);

// The data folder ($XDG_CONFIG_HOME or ~/.config, joined with "velkora"), created when missing.
std::string CaleDate();

struct DeschidereStore;
class GrupFragmente;

class Store {
 public:
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Runs the schema script, then the migrations (their errors ignored), the last of which
  // builds the trigram index under the fragment search and brings it in step.
  Rezultat<void> creeaza();

  std::string Setare(const std::string& cheie, const std::string& implicit);
  Rezultat<void> SetSetare(const std::string& cheie, const std::string& valoare);
  std::map<std::string, std::string> ToateSetarile();

  Rezultat<void> CreeazaConv(const Conversatie& c);
  Rezultat<std::vector<Conversatie>> Conversatii();
  Rezultat<Conversatie> Conv(const std::string& id);
  Rezultat<void> ActualizeazaConv(const Conversatie& c);
  Rezultat<void> StergeConv(const std::string& id);
  Rezultat<void> AdaugaMesaj(const Mesaj& m);
  Rezultat<std::vector<Mesaj>> Mesaje(const std::string& convId);

  Rezultat<void> AdaugaSursa(const Sursa& s);
  Rezultat<std::vector<Sursa>> Surse();
  Rezultat<void> ActualizeazaSursa(const Sursa& s);
  // Writes only the fields an indexing run owns (stare, detalii, fragmente, octeti, indexata),
  // so that a rename or a switch made meanwhile survives; true when the row exists.
  // (store_indexare.cpp)
  Rezultat<bool> ActualizeazaIndexare(const Sursa& s);
  // The other half: only the fields the user edits (nume, colectie, descriere, activa), so that
  // an edit read before a run ended cannot undo the run's outcome. (store_indexare.cpp)
  Rezultat<void> ActualizeazaDateSursa(const Sursa& s);
  Rezultat<void> StergeSursa(const std::string& id);
  Rezultat<void> StergeFragmente(const std::string& sursaId);
  Rezultat<void> AdaugaFragment(const std::string& sursaId, const std::string& cale,
                                const std::string& text);
  // The same inserts as AdaugaFragment, grouped into transactions for one indexing run.
  // (store_grup.cpp)
  GrupFragmente GrupeazaFragmente();
  Rezultat<std::vector<Potrivire>> CautaFragmente(const std::string& cautare, int64_t limita);
  int64_t NrFragmente();

  // Tool servers, ordered by name (store_mcp.cpp). A name already taken fails the insert.
  Rezultat<void> AdaugaServerMCP(const ServerMCP& s);
  Rezultat<std::vector<ServerMCP>> ServereMCP();
  // True when the row exists.
  Rezultat<bool> ComutaServerMCP(const std::string& id, bool activ);
  Rezultat<bool> StergeServerMCP(const std::string& id);

  // Closes every connection; later operations fail with an error text instead.
  Rezultat<void> Inchide();

 private:
  struct Pool;
  explicit Store(std::unique_ptr<Pool> pool);
  std::unique_ptr<Pool> pool_;
  friend struct DeschidereStore;
  friend class GrupFragmente;
  friend DeschidereStore DeschideStoreLa(const std::string& cale);
};

namespace store {
class Conexiune;
}

// One indexing run's fragment inserts, AdaugaFragment's statement each, grouped into transactions
// of at most 256 fragments that stay open at most 250 ms: a crash loses at most the group in
// progress, other writers wait at most that long, and searches see the fragments group by group.
// Used by one thread; must not outlive its store. Any other write of the same thread waits for
// the open group, so commit it first (Incheie).
class GrupFragmente {
 public:
  static constexpr int64_t kMaxFragmente = 256;
  static constexpr int64_t kMaxMilisecunde = 250;

  GrupFragmente(GrupFragmente&&) noexcept;
  GrupFragmente& operator=(GrupFragmente&&) = delete;
  // Commits the open group.
  ~GrupFragmente();

  // Inserts one fragment in the open group (opening one when none is), and commits the group once
  // it is full or old enough. An error when the insert failed; a failed commit loses the group.
  Rezultat<void> AdaugaFragment(const std::string& sursaId, const std::string& cale,
                                const std::string& text);
  // Commits the open group when it is 250 ms old: a run calls it between files, so that a slow
  // file does not hold the write lock.
  void IncheieDacaAExpirat();
  // Commits the open group now; its error, if any (the group's fragments are then lost).
  Rezultat<void> Incheie();

  // Fragments inserted so far, and those of them whose group has committed.
  int64_t Inserate() const { return inserate_; }
  int64_t Stocate() const { return stocate_; }

 private:
  friend class Store;
  explicit GrupFragmente(Store::Pool* pool);
  Rezultat<void> incheie();  // with the pool's gate held
  void pierde();             // the open group is gone: its fragments no longer count

  Store::Pool* pool_;
  std::unique_ptr<store::Conexiune> c_;
  bool deschis_ = false;
  int64_t inGrup_ = 0, inserate_ = 0, stocate_ = 0;
  int64_t inceput_ = 0;  // steady clock, milliseconds, when the open group began
};

// The store together with the outcome of creating its schema (the store is null only when the
// handle could not be set up).
struct DeschidereStore {
  std::shared_ptr<Store> store;
  Rezultat<void> eroare;
};

// Opens "velkora.db" in CaleDate().
DeschidereStore DeschideStore();
// Opens the database file at `cale` (tests and benchmarks).
DeschidereStore DeschideStoreLa(const std::string& cale);
