// One indexing run's fragment inserts grouped into transactions.
//
// The group keeps one connection out of the pool for the whole run, but holds the pool's gate
// only while it runs a statement: closing the store never waits for a run, and a group that finds
// the store closed drops its connection, which rolls back what it had not committed.
#include <chrono>

#include "store_intern.h"

namespace {

int64_t acumMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

GrupFragmente Store::GrupeazaFragmente() {
  return GrupFragmente(pool_.get());
}

GrupFragmente::GrupFragmente(Store::Pool* pool) : pool_(pool) {}

GrupFragmente::GrupFragmente(GrupFragmente&& alt) noexcept
    : pool_(alt.pool_),
      c_(std::move(alt.c_)),
      deschis_(alt.deschis_),
      inGrup_(alt.inGrup_),
      inserate_(alt.inserate_),
      stocate_(alt.stocate_),
      inceput_(alt.inceput_) {
  alt.deschis_ = false;
}

GrupFragmente::~GrupFragmente() {
  if (c_ == nullptr) return;
  std::shared_lock<std::shared_mutex> l(pool_->poarta);
  if (pool_->inchisa.load(std::memory_order_acquire)) {
    c_.reset();
    return;
  }
  (void)incheie();
  pool_->inapoi(std::move(c_));
}

void GrupFragmente::pierde() {
  inserate_ -= inGrup_;
  inGrup_ = 0;
  deschis_ = false;
}

Rezultat<void> GrupFragmente::incheie() {
  if (!deschis_) return {};
  if (auto r = store::executaText(c_->db(), "COMMIT"); !r.ok()) {
    if (!sqlite3_get_autocommit(c_->db())) (void)store::executaText(c_->db(), "ROLLBACK");
    pierde();
    return r;
  }
  stocate_ += inGrup_;
  inGrup_ = 0;
  deschis_ = false;
  return {};
}

Rezultat<void> GrupFragmente::Incheie() {
  if (!deschis_) return {};
  std::shared_lock<std::shared_mutex> l(pool_->poarta);
  if (pool_->inchisa.load(std::memory_order_acquire)) {
    c_.reset();
    pierde();
    return Eroare{store::textInchisa};
  }
  return incheie();
}

void GrupFragmente::IncheieDacaAExpirat() {
  if (deschis_ && acumMs() - inceput_ >= kMaxMilisecunde) (void)Incheie();
}

Rezultat<void> GrupFragmente::AdaugaFragment(const std::string& sursaId, const std::string& cale,
                                             const std::string& text) {
  std::shared_lock<std::shared_mutex> l(pool_->poarta);
  if (pool_->inchisa.load(std::memory_order_acquire)) {
    c_.reset();
    pierde();
    return Eroare{store::textInchisa};
  }
  if (c_ == nullptr) {
    auto c = pool_->conexiune();
    if (!c.ok()) return Eroare{c.eroare()};
    c_ = std::move(*c);
  }
  sqlite3* db = c_->db();
  if (!deschis_) {
    // IMMEDIATE takes the write lock at once, waiting for other writers as any statement does.
    if (auto r = store::executaText(db, "BEGIN IMMEDIATE"); !r.ok()) return r;
    deschis_ = true;
    inceput_ = acumMs();
  }
  {
    auto st = c_->instructiune(store::Sql::FragmentAdauga);
    if (!st.ok()) return Eroare{st.eroare()};
    store::Pas p(db, *st);  // reset before the commit below
    p.leaga(1, sursaId);
    p.leaga(2, cale);
    p.leaga(3, text);
    if (p.pas() != SQLITE_DONE) {
      Eroare e{p.eroare()};
      // Some failures (a full disk, for one) roll the whole transaction back.
      if (sqlite3_get_autocommit(db)) pierde();
      return e;
    }
  }
  ++inGrup_;
  ++inserate_;
  if (inGrup_ >= kMaxFragmente || acumMs() - inceput_ >= kMaxMilisecunde) (void)incheie();
  return {};
}
