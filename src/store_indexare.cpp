// The two halves of a source's row, each written on its own: the fields an indexing run owns,
// and the fields the user edits. Neither write undoes the other, whatever their order.
#include <memory>

#include "store_intern.h"

namespace {

using Instructiune = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// These two statements run a few times per indexing run, so they are prepared on each use
// rather than cached with the store's own.
Rezultat<Instructiune> pregateste(sqlite3* db, const char* sql) {
  sqlite3_stmt* brut = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &brut, nullptr) != SQLITE_OK) {
    sqlite3_finalize(brut);
    return Eroare{sqlite3_errmsg(db)};
  }
  return Instructiune(brut, sqlite3_finalize);
}

}  // namespace

Rezultat<bool> Store::ActualizeazaIndexare(const Sursa& s) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  sqlite3* db = (*i)->db();
  auto st = pregateste(
      db, "UPDATE surse SET stare=?,detalii=?,fragmente=?,octeti=?,indexata=? WHERE id=?");
  if (!st.ok()) return Eroare{st.eroare()};
  store::Pas p(db, st->get());
  p.leaga(1, s.Stare);
  p.leaga(2, s.Detalii);
  p.leaga(3, s.Fragmente);
  p.leaga(4, s.Octeti);
  const std::string indexata = s.Indexata ? textTimp(*s.Indexata) : std::string();
  if (s.Indexata) {
    p.leaga(5, indexata);
  } else {
    p.leagaNull(5);
  }
  p.leaga(6, s.ID);
  if (p.pas() != SQLITE_DONE) return Eroare{p.eroare()};
  return sqlite3_changes(db) > 0;
}

Rezultat<void> Store::ActualizeazaDateSursa(const Sursa& s) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  sqlite3* db = (*i)->db();
  auto st = pregateste(db, "UPDATE surse SET nume=?,colectie=?,descriere=?,activa=? WHERE id=?");
  if (!st.ok()) return Eroare{st.eroare()};
  store::Pas p(db, st->get());
  p.leaga(1, s.Nume);
  p.leaga(2, s.Colectie);
  p.leaga(3, s.Descriere);
  p.leaga(4, s.Activa);
  p.leaga(5, s.ID);
  if (p.pas() != SQLITE_DONE) return Eroare{p.eroare()};
  return {};
}
