// The store against the same statements run through raw sqlite3 calls in the same run: storing
// fragments one statement at a time, and a fragment search that finds nothing over 20,000
// fragments of about 3 KB. Each benchmark alternates the two paths in small batches so that
// disk and machine noise falls on both alike; the counter "raport" is store time / raw time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "store.h"
#include "util/temp.h"

namespace {

using Ceas = std::chrono::steady_clock;

// A raw connection set up like the store's: busy time-out, then the write-ahead journal.
sqlite3* deschideBrut(const std::string& cale) {
  sqlite3* db = nullptr;
  // Without a connection the comparison cannot run, so the process stops.
  if (sqlite3_open_v2(cale.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    std::abort();
  sqlite3_exec(db, "PRAGMA busy_timeout = 5000", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  return db;
}

// SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused many times; a preparation
// failure aborts.
sqlite3_stmt* pregateste(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
    std::abort();
  return st;
}

// About 3 KB of prose-like text, different for each `i`.
std::string textFragment(int i) {
  // The line is repeated until the text reaches at least 3000 bytes; for i = 1 each line is 57
  // bytes (â and ș take two bytes each), so the text ends with 53 lines, or 3021 bytes.
  std::string t;
  while (t.size() < 3000)
    t += "Rândul " + std::to_string(i) + " din documentul de test, cu cuvinte obișnuite.\n";
  return t;
}

// raport above 1 means the store is slower; for example, 0.6 s for the store against 0.4 s raw
// gives 1.5.
void raporteaza(benchmark::State& state, double secundeStore, double secundeBrut, double operatii) {
  state.counters["store_op_s"] = operatii / secundeStore;
  state.counters["brut_op_s"] = operatii / secundeBrut;
  state.counters["raport"] = secundeStore / secundeBrut;
}

void BM_AdaugaFragment(benchmark::State& state) {
  // Batches of 20 per side alternate within each iteration, so a slow moment on the machine tends
  // to hit both sides.
  constexpr int lot = 20;
  DosarTemporar d;
  auto deschis = DeschideStoreLa(d / "store.db");
  if (!deschis.eroare.ok()) std::abort();
  Store& s = *deschis.store;
  // The raw side gets a file with the same schema.
  auto schema = DeschideStoreLa(d / "brut.db");
  (void)schema.store->Inchide();
  // The raw side works on brut.db, which the store created and then closed, so its schema matches
  // store.db.
  sqlite3* db = deschideBrut(d / "brut.db");
  sqlite3_stmt* st = pregateste(db, "INSERT INTO fragmente(sursa_id,cale,text) VALUES(?,?,?)");
  // The same source, path and text go into every insert, and rows pile up across iterations in
  // both files at the same rate.
  const std::string sursa = "5f0c1a52-6f43-4d6e-9a43-0d2b51f0c001";
  const std::string cale = "documente/raport.txt";
  const std::string text = textFragment(1);
  double tStore = 0, tBrut = 0;
  for (auto _ : state) {
    // The store's batch runs first, then the raw batch; each side's time is added to its own
    // total.
    auto t0 = Ceas::now();
    for (int i = 0; i < lot; ++i)
      if (!s.AdaugaFragment(sursa, cale, text).ok()) std::abort();
    auto t1 = Ceas::now();
    for (int i = 0; i < lot; ++i) {
      sqlite3_bind_text(st, 1, sursa.data(), static_cast<int>(sursa.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 2, cale.data(), static_cast<int>(cale.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      if (sqlite3_step(st) != SQLITE_DONE) std::abort();
      sqlite3_reset(st);
    }
    auto t2 = Ceas::now();
    tStore += std::chrono::duration<double>(t1 - t0).count();
    tBrut += std::chrono::duration<double>(t2 - t1).count();
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Each side did iterations × lot inserts; for example, 100 iterations give 2000 operations per
  // side.
  raporteaza(state, tStore, tBrut, static_cast<double>(state.iterations()) * lot);
}
BENCHMARK(BM_AdaugaFragment)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_CautaFragmenteFaraPotriviri(benchmark::State& state) {
  DosarTemporar d;
  const std::string cale = d / "velkora.db";
  auto deschis = DeschideStoreLa(cale);
  if (!deschis.eroare.ok()) std::abort();
  Store& s = *deschis.store;
  Sursa su;
  su.ID = "sursa";
  su.Nume = "Documente";
  su.Cale = "~/Documente";
  // The raw inserts below use the same id, "sursa", so the join in the search finds this source.
  if (!s.AdaugaSursa(su).ok()) std::abort();
  // Filling is not measured: one transaction on a raw connection.
  sqlite3* db = deschideBrut(cale);
  // All 20000 inserts go into one transaction, so filling stays quick and is not timed.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = pregateste(db, "INSERT INTO fragmente(sursa_id,cale,text) VALUES(?,?,?)");
  for (int i = 0; i < 20000; ++i) {
    // Twenty consecutive fragments share a path; for example, i = 45 gives
    // "documente/fisier2.txt".
    std::string c = "documente/fisier" + std::to_string(i / 20) + ".txt";
    std::string t = textFragment(i);
    sqlite3_bind_text(ins, 1, "sursa", -1, SQLITE_STATIC);
    // SQLITE_TRANSIENT makes SQLite keep its own copy of each value.
    sqlite3_bind_text(ins, 2, c.data(), static_cast<int>(c.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 3, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  // Checks that the store's connection sees all the rows the raw connection committed.
  if (s.NrFragmente() != 20000) std::abort();

  sqlite3_stmt* st = pregateste(
      db,
      "SELECT su.nume, COALESCE(su.descriere,''), su.cale, f.cale, f.text\n\t  FROM fragmente f "
      "JOIN surse su ON su.id=f.sursa_id\n\t  WHERE su.activa=1 AND (f.text LIKE ? OR f.cale "
      "LIKE ?) LIMIT ?");
  // The generated text never contains this phrase, so both sides look at every row and return
  // nothing.
  const std::string cautare = "nu apare nicăieri";
  double tStore = 0, tBrut = 0;
  for (auto _ : state) {
    auto t0 = Ceas::now();
    auto r = s.CautaFragmente(cautare, 8);
    if (!r.ok() || !r->empty()) std::abort();
    auto t1 = Ceas::now();
    // Building the pattern falls inside the raw side's timed span.
    std::string tipar = "%" + cautare + "%";
    sqlite3_bind_text(st, 1, tipar.data(), static_cast<int>(tipar.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, tipar.data(), static_cast<int>(tipar.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, 8);
    int randuri = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++randuri;
    sqlite3_reset(st);
    // Rows are counted before the check; any match aborts, as it does on the store side above.
    if (randuri != 0) std::abort();
    auto t2 = Ceas::now();
    tStore += std::chrono::duration<double>(t1 - t0).count();
    tBrut += std::chrono::duration<double>(t2 - t1).count();
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Per-iteration averages in milliseconds for each side, and the ratio of their totals.
  const double n = static_cast<double>(state.iterations());
  state.counters["store_ms"] = tStore / n * 1e3;
  state.counters["brut_ms"] = tBrut / n * 1e3;
  state.counters["raport"] = tStore / tBrut;
}
BENCHMARK(BM_CautaFragmenteFaraPotriviri)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
