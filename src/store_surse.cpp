// Knowledge-base sources, their fragments and the fragment search.
#include "store_intern.h"

using store::Rand;
using store::Sql;

namespace {

Sursa citesteSursa(Rand& r) {
  Sursa s;
  r.citeste(s.ID, s.Nume, s.Tip, s.Cale, s.Colectie, s.Descriere, s.Activa, s.Stare, s.Detalii,
            s.Fragmente, s.Octeti, s.Indexata);
  return s;
}

Potrivire citestePotrivire(Rand& r) {
  Potrivire p;
  r.citeste(p.Sursa, p.Descriere, p.Radacina, p.Cale, p.Text);
  return p;
}

}  // namespace

Rezultat<void> Store::AdaugaSursa(const Sursa& s) {
  return pool_->executa(Sql::SursaAdauga, s.ID, s.Nume, s.Tip, s.Cale, s.Colectie, s.Descriere,
                        s.Activa, s.Stare, s.Detalii, s.Fragmente, s.Octeti,
                        store::textOptional(s.Indexata));
}

Rezultat<std::vector<Sursa>> Store::Surse() {
  return pool_->lista<Sursa>(Sql::SurseLista, citesteSursa);
}

Rezultat<void> Store::ActualizeazaSursa(const Sursa& s) {
  return pool_->executa(Sql::SursaActualizeaza, s.Nume, s.Colectie, s.Descriere, s.Activa, s.Stare,
                        s.Detalii, s.Fragmente, s.Octeti, store::textOptional(s.Indexata), s.ID);
}

Rezultat<void> Store::StergeSursa(const std::string& id) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  // Fragments left behind by a failure here are never found again: the search joins sources.
  (void)i->executa(Sql::FragmenteSterge, id);
  return i->executa(Sql::SursaSterge, id);
}

Rezultat<void> Store::StergeFragmente(const std::string& sursaId) {
  return pool_->executa(Sql::FragmenteSterge, sursaId);
}

Rezultat<void> Store::AdaugaFragment(const std::string& sursaId, const std::string& cale,
                                     const std::string& text) {
  return pool_->executa(Sql::FragmentAdauga, sursaId, cale, text);
}

Rezultat<std::vector<Potrivire>> Store::CautaFragmente(const std::string& cautare, int64_t limita) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  // Not escaped: "%" and "_" in the query keep their LIKE meaning.
  std::string tipar = "%" + cautare + "%";
  // The index only narrows the candidates; the LIKE decides. A pattern over SQLite's limit goes
  // to the scan, which reports it, even when the index would leave no candidate.
  const bool inLimita = tipar.size() <= static_cast<std::size_t>(sqlite3_limit(
                                            (*i)->db(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
  if (pool_->trigrame.load(std::memory_order_acquire) && inLimita) {
    if (auto filtru = store::filtruTrigrame(cautare)) {
      return i->lista<Potrivire>(Sql::FragmenteCautaTrigrame, citestePotrivire, *filtru, tipar,
                                 tipar, limita);
    }
  }
  return i->lista<Potrivire>(Sql::FragmenteCauta, citestePotrivire, tipar, tipar, limita);
}

int64_t Store::NrFragmente() {
  auto i = pool_->ia();
  if (!i.ok()) return 0;
  auto p = i->pregateste(Sql::FragmenteNumar);
  if (!p.ok() || p->pas() != SQLITE_ROW) return 0;
  return sqlite3_column_int64(p->st(), 0);
}
