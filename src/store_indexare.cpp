// The write of an indexing run: only the fields the run owns, so that the page's edits of the
// same source (name, description, active switch) made while it runs are not undone.
#include <memory>

#include "store_intern.h"

Rezultat<bool> Store::ActualizeazaIndexare(const Sursa& s) {
  static constexpr const char* sql =
      "UPDATE surse SET stare=?,detalii=?,fragmente=?,octeti=?,indexata=? WHERE id=?";
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  sqlite3* db = (*i)->db();
  sqlite3_stmt* brut = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &brut, nullptr) != SQLITE_OK) {
    sqlite3_finalize(brut);
    return Eroare{sqlite3_errmsg(db)};
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(brut, sqlite3_finalize);
  store::Pas p(db, st.get());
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
