// The two halves of a source's row, each written on its own: the fields an indexing run owns,
// and the fields the user edits. Neither write undoes the other, whatever their order.
#include <memory>

#include "store_intern.h"

namespace {

using Instructiune = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// These two statements run a few times per indexing run, so they are prepared on each use
// rather than cached with the store's own. Binds `valori`, steps once; the rows changed.
template <typename... V>
Rezultat<int> actualizeaza(sqlite3* db, const char* sql, const V&... valori) {
  sqlite3_stmt* brut = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &brut, nullptr) != SQLITE_OK) {
    sqlite3_finalize(brut);
    return Eroare{sqlite3_errmsg(db)};
  }
  const Instructiune st(brut, sqlite3_finalize);
  store::Pas p(db, st.get());
  p.leagaToate(valori...);
  if (p.pas() != SQLITE_DONE) return Eroare{p.eroare()};
  return sqlite3_changes(db);
}

}  // namespace

Rezultat<bool> Store::ActualizeazaIndexare(const Sursa& s) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  auto n = actualizeaza(
      (*i)->db(), "UPDATE surse SET stare=?,detalii=?,fragmente=?,octeti=?,indexata=? WHERE id=?",
      s.Stare, s.Detalii, s.Fragmente, s.Octeti, store::textOptional(s.Indexata), s.ID);
  if (!n.ok()) return Eroare{n.eroare()};
  return *n > 0;
}

Rezultat<void> Store::ActualizeazaDateSursa(const Sursa& s) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  auto n =
      actualizeaza((*i)->db(), "UPDATE surse SET nume=?,colectie=?,descriere=?,activa=? WHERE id=?",
                   s.Nume, s.Colectie, s.Descriere, s.Activa, s.ID);
  if (!n.ok()) return Eroare{n.eroare()};
  return {};
}
