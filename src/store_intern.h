#pragma once
// Inside the store: the connection pool, the cached statements and the readers of row values.
// Only store*.cpp include this file.
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "store.h"

static_assert(SQLITE_VERSION_NUMBER >= 3046000, "SQLite 3.46 sau mai nouă este necesar");

namespace store {

inline constexpr int versiuneMinima = 3046000;
inline constexpr const char* textInchisa = "baza de date este închisă";

// Every statement the store prepares; each connection keeps one prepared copy of each.
enum class Sql {
  SetareCiteste,
  SetareScrie,
  SetariToate,
  ConvCreeaza,
  ConvLista,
  ConvUna,
  ConvActualizeaza,
  MesajeSterge,
  ConvSterge,
  MesajAdauga,
  ConvAtinge,
  MesajeLista,
  SursaAdauga,
  SurseLista,
  SursaActualizeaza,
  FragmenteSterge,
  SursaSterge,
  FragmentAdauga,
  FragmenteCauta,
  FragmenteNumar,
  FragmenteCautaTrigrame,
  ServerMcpAdauga,
  ServereMcpLista,
  ServerMcpComuta,
  ServerMcpSterge,
  Numar_,
};
inline constexpr size_t nrSql = static_cast<size_t>(Sql::Numar_);

const char* textSql(Sql s);

// Runs SQL text that binds nothing (schema, pragmas, transactions); SQLite's message on failure.
Rezultat<void> executaText(sqlite3* db, const char* sql);

// A stored time's text, or nothing for a column that is to be NULL.
inline std::optional<std::string> textOptional(const std::optional<Timp>& t) {
  if (!t) return std::nullopt;
  return textTimp(*t);
}

// The trigram index under the fragment search (store_trigrame.cpp).
// Creates the index when missing, brings it in step with `fragmente` when a build without it
// wrote the file, and binds the triggers on this connection; true when searches may use it.
bool pregatesteTrigrame(sqlite3* db);
// Binds the triggers that keep the index in step on one more connection.
Rezultat<void> legaTrigrame(sqlite3* db);
// The MATCH expression whose hits include every fragment that the LIKE pattern "%cautare%"
// finds: the trigrams of the query's literal runs of 3 or more characters. None when no run is
// that long (the search then scans).
std::optional<std::string> filtruTrigrame(std::string_view cautare);

// One SQLite connection with its cached statements; used by one thread at a time.
class Conexiune {
 public:
  static Rezultat<std::unique_ptr<Conexiune>> deschide(const std::string& cale);
  ~Conexiune();
  Conexiune(const Conexiune&) = delete;
  Conexiune& operator=(const Conexiune&) = delete;

  sqlite3* db() const { return db_; }
  // The cached statement, prepared on first use.
  Rezultat<sqlite3_stmt*> instructiune(Sql s);
  // Closes the handle; the error of sqlite3_close, if any.
  Rezultat<void> inchide();

 private:
  explicit Conexiune(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::array<sqlite3_stmt*, nrSql> cache_{};
};

// A bound statement in use; reset and unbound when it goes away so the cache can reuse it.
class Pas {
 public:
  Pas(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
  Pas(Pas&& alt) noexcept : db_(alt.db_), st_(alt.st_) { alt.st_ = nullptr; }
  Pas(const Pas&) = delete;
  Pas& operator=(const Pas&) = delete;
  ~Pas() {
    if (st_ != nullptr) {
      sqlite3_reset(st_);
      sqlite3_clear_bindings(st_);
    }
  }

  void leaga(int i, const std::string& v) {
    sqlite3_bind_text64(st_, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  void leaga(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
  void leaga(int i, bool v) { sqlite3_bind_int(st_, i, v ? 1 : 0); }
  void leagaNull(int i) { sqlite3_bind_null(st_, i); }
  void leaga(int i, const std::optional<std::string>& v) {
    if (v) {
      leaga(i, *v);
    } else {
      leagaNull(i);
    }
  }
  // Binds `valori` to the parameters 1, 2, … in order. Text is bound without a copy: it must
  // outlive the step (a temporary in the caller's full expression does).
  template <typename... V>
  void leagaToate(const V&... valori) {
    int i = 0;
    (leagaUna(++i, valori), ...);
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int pas() { return sqlite3_step(st_); }
  std::string eroare() const { return sqlite3_errmsg(db_); }
  sqlite3_stmt* st() const { return st_; }

 private:
  template <typename T>
  void leagaUna(int i, const T& v) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      leaga(i, static_cast<int64_t>(v));
    } else {
      leaga(i, v);
    }
  }

  sqlite3* db_;
  sqlite3_stmt* st_;
};

// Reads the columns of the current row left to right; the first bad value is kept as the
// row's error.
class Rand {
 public:
  explicit Rand(sqlite3_stmt* st) : st_(st) {}
  std::string text();
  int64_t intreg();
  bool boolean();
  Timp timp();
  std::optional<Timp> timpOptional();
  // Reads the next columns into `campuri`, left to right, each by its field's type.
  template <typename... T>
  void citeste(T&... campuri) {
    (citesteUna(campuri), ...);
  }
  // Empty when every value read so far was good.
  const std::string& eroare() const { return eroare_; }

 private:
  void greseste(int col, const std::string& ce);
  void citesteUna(std::string& v) { v = text(); }
  void citesteUna(int64_t& v) { v = intreg(); }
  void citesteUna(bool& v) { v = boolean(); }
  void citesteUna(Timp& v) { v = timp(); }
  void citesteUna(std::optional<Timp>& v) { v = timpOptional(); }
  sqlite3_stmt* st_;
  int col_ = 0;
  std::string eroare_;
};

}  // namespace store

// The pool: connections opened lazily and handed to one thread at a time. Operations hold the
// gate shared while they use a connection; Inchide takes it exclusively, so it waits for running
// statements and no statement ever meets a closed handle.
struct Store::Pool {
  explicit Pool(std::string c) : cale(std::move(c)) {}

  class Imprumut {
   public:
    Imprumut(Pool* pool, std::shared_lock<std::shared_mutex> poarta,
             std::unique_ptr<store::Conexiune> c)
        : pool_(pool), poarta_(std::move(poarta)), c_(std::move(c)) {}
    Imprumut(Imprumut&&) = default;
    ~Imprumut();
    store::Conexiune& operator*() { return *c_; }
    store::Conexiune* operator->() { return c_.get(); }
    // The statement `s` ready to bind.
    Rezultat<store::Pas> pregateste(store::Sql s);
    // Binds `valori` to `s` and steps it once; the statement's error, if any.
    template <typename... V>
    Rezultat<void> executa(store::Sql s, const V&... valori);
    // Binds `valori` to `s` and reads every row with `citeste(store::Rand&)`. A bad value or a
    // failing step fails the whole list.
    template <typename T, typename Citeste, typename... V>
    Rezultat<std::vector<T>> lista(store::Sql s, Citeste citeste, const V&... valori);

   private:
    Pool* pool_;
    std::shared_lock<std::shared_mutex> poarta_;
    std::unique_ptr<store::Conexiune> c_;
  };

  // A connection for the calling thread, or the reason there is none.
  Rezultat<Imprumut> ia();
  // One statement on a connection taken for it alone (Imprumut::executa, Imprumut::lista).
  template <typename... V>
  Rezultat<void> executa(store::Sql s, const V&... valori) {
    auto i = ia();
    if (!i.ok()) return Eroare{i.eroare()};
    return i->executa(s, valori...);
  }
  template <typename T, typename Citeste, typename... V>
  Rezultat<std::vector<T>> lista(store::Sql s, Citeste citeste, const V&... valori) {
    auto i = ia();
    if (!i.ok()) return Eroare{i.eroare()};
    return i->template lista<T>(s, citeste, valori...);
  }
  // A free connection, or a new one; the caller holds the gate shared and has checked `inchisa`.
  Rezultat<std::unique_ptr<store::Conexiune>> conexiune();
  // Gives back a connection that was taken out with conexiune().
  void inapoi(std::unique_ptr<store::Conexiune> c);
  Rezultat<void> inchide();

  const std::string cale;
  std::atomic<bool> inchisa{false};
  // Set once the trigram index is in step; every connection opened afterwards binds its triggers.
  std::atomic<bool> trigrame{false};
  std::shared_mutex poarta;
  std::mutex mutexLibere;
  std::vector<std::unique_ptr<store::Conexiune>> libere;
};

template <typename... V>
Rezultat<void> Store::Pool::Imprumut::executa(store::Sql s, const V&... valori) {
  auto p = pregateste(s);
  if (!p.ok()) return Eroare{p.eroare()};
  p->leagaToate(valori...);
  int rc = p->pas();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return Eroare{p->eroare()};
  return {};
}

template <typename T, typename Citeste, typename... V>
Rezultat<std::vector<T>> Store::Pool::Imprumut::lista(store::Sql s, Citeste citeste,
                                                      const V&... valori) {
  auto p = pregateste(s);
  if (!p.ok()) return Eroare{p.eroare()};
  p->leagaToate(valori...);
  std::vector<T> rezultat;
  int rc;
  while ((rc = p->pas()) == SQLITE_ROW) {
    store::Rand r(p->st());
    T valoare = citeste(r);
    if (!r.eroare().empty()) return Eroare{r.eroare()};
    rezultat.push_back(std::move(valoare));
  }
  if (rc != SQLITE_DONE) return Eroare{p->eroare()};
  return rezultat;
}
