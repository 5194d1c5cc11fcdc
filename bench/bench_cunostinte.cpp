// Indexing a generated tree of 4000 text files (about 40 MB) into a real database file, beside
// two baselines on the same fragments: raw sqlite3 autocommit statements on a database with the
// same schema and settings, and the store's AdaugaFragment called once per fragment in autocommit
// (how a run stored them before it grouped its inserts; the trigram index's triggers included).
// Prints files/s, MB/s, fragments/s and the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cunostinte.h"
#include "store.h"
#include "util/fisier.h"
#include "util/temp.h"

namespace {

namespace fs = std::filesystem;
// Each i maps to "d%02d/f%03d.md" via i / 100 and i % 100, so the 4000 files fall into 40 folders
// of 100 files each; for example, i = 1234 gives "d12/f034.md".
constexpr int kFisiere = 4000;
// A file grows one whole line at a time until it holds at least this many bytes, so it can go past
// the limit by at most one line.
constexpr std::size_t kOctetiFisier = 10000;

// The shared input of all three benchmarks: the files on disk for the indexer, and the fragments
// cut from the same texts for the two baselines, so all of them store the same rows.
struct Arbore {
  DosarTemporar dosar;
  fs::path radacina = dosar.cale() / "arbore";
  int64_t octeti = 0;
  std::vector<std::pair<std::string, std::string>> fragmente;  // (path, text) as indexing stores

  Arbore() {
    const char* cuvinte[] = {"cunoștințe", "fragment", "indexare", "sursă",  "folder",
                             "căutare",    "text",     "linie",    "rând",   "fișier",
                             "Velkora",    "model",    "unealtă",  "server", "bază"};
    for (int i = 0; i < kFisiere; ++i) {
      char rel[32];
      std::snprintf(rel, sizeof rel, "d%02d/f%03d.md", i / 100, i % 100);
      std::string text;
      // A line starts with "# i.r" and takes words until it is at least 70 bytes long; (i + r + k)
      // % 15 shifts the vocabulary, so lines differ by file and by row.
      for (int r = 0; text.size() < kOctetiFisier; ++r) {
        std::string linie = "# " + std::to_string(i) + "." + std::to_string(r);
        for (int k = 0; linie.size() < 70; ++k)
          linie += std::string(" ") + cuvinte[(i + r + k) % 15];
        text += linie + "\n";
      }
      scrieTot(radacina / rel, text);
      // The total over all files is what the MB/s counter and the size printed in main are based
      // on.
      octeti += static_cast<int64_t>(text.size());
      // Each fragment keeps the file's relative path, the same for every fragment cut from that
      // file.
      for (auto& f : taieText(text)) fragmente.emplace_back(rel, std::move(f));
    }
  }
};

// Built on the first call only; main makes that call before any benchmark runs, so writing the
// tree is never timed.
Arbore& arbore() {
  static Arbore a;
  return a;
}

// Accumulates over iterations and lives in main, which reads it after the run to print the ratios
// between benchmarks.
struct Masura {
  double secunde = 0;
  int64_t fragmente = 0;
};

// The store of one benchmark, on a new file in `dosar`; nothing when it does not open (the
// benchmark is then skipped with the reason).
std::shared_ptr<Store> storeNou(benchmark::State& st, const DosarTemporar& dosar) {
  // Every benchmark gets its own new database file in its own folder, so each starts with an empty
  // fragment table.
  auto d = DeschideStoreLa(dosar / "velkora.db");
  if (!d.store || !d.eroare.ok()) {
    st.SkipWithError("nu pot deschide baza de date");
    return nullptr;
  }
  return d.store;
}

// Runs one iteration's work under the clock: its time is the iteration's (manual) time and adds
// to the measure's total.
template <class Lucru>
void cronometreaza(benchmark::State& st, Masura& m, Lucru&& lucru) {
  // Only the work inside lucru is timed; setup such as clearing the table stays outside. The
  // benchmarks are registered with UseManualTime, so the time passed to SetIterationTime is what
  // gets reported.
  const auto t0 = std::chrono::steady_clock::now();
  lucru();
  const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
  st.SetIterationTime(dt.count());
  m.secunde += dt.count();
}

// The rates come from total seconds; for example, 4000 files in 2 s gives 2000 fisiere/s, and
// bytes are divided by 1048576 for MB.
void raport(benchmark::State& st, double secunde, int64_t fisiere, int64_t octeti,
            int64_t fragmente) {
  st.counters["fisiere/s"] = static_cast<double>(fisiere) / secunde;
  st.counters["MB/s"] = static_cast<double>(octeti) / 1048576.0 / secunde;
  st.counters["fragmente/s"] = static_cast<double>(fragmente) / secunde;
}

void indexare(benchmark::State& st, Masura& m) {
  Arbore& a = arbore();
  DosarTemporar dosar;
  const auto store = storeNou(st, dosar);
  if (!store) return;
  Sursa s;
  s.ID = uuidNou();
  s.Nume = s.Cale = a.radacina.string();
  s.Tip = "folder";
  s.Stare = "nou";
  (void)store->AdaugaSursa(s);
  Indexator ix(store);
  for (auto _ : st) {
    // A fresh copy on every pass, so each indexing starts from the same Sursa; Indexeaza fills in
    // the copy's Fragmente and Detalii.
    Sursa copie = s;
    cronometreaza(st, m, [&] { ix.Indexeaza(copie); });
    m.fragmente += copie.Fragmente;
    // Any Detalii other than exactly "4000 fișiere" is taken as the failure text and skips the
    // benchmark.
    if (copie.Detalii != "4000 fișiere") st.SkipWithError(copie.Detalii.c_str());
  }
  raport(st, m.secunde, kFisiere * st.iterations(), a.octeti * st.iterations(), m.fragmente);
}

void sqliteBrut(benchmark::State& st, Masura& m) {
  Arbore& a = arbore();
  DosarTemporar dosar;
  const std::string cale = dosar / "velkora.db";
  { auto d = DeschideStoreLa(cale); }  // the same schema, then a connection of our own
  sqlite3* db = nullptr;
  sqlite3_open(cale.c_str(), &db);
  // Without BEGIN, every INSERT below commits on its own, which is the autocommit baseline.
  sqlite3_exec(db, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL", nullptr, nullptr,
               nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO fragmente(sursa_id,cale,text) VALUES(?,?,?)", -1, &ins,
                     nullptr);
  const std::string id = uuidNou();
  for (auto _ : st) {
    // Emptied outside the clock, so each pass inserts into an empty table.
    sqlite3_exec(db, "DELETE FROM fragmente", nullptr, nullptr, nullptr);
    cronometreaza(st, m, [&] {
      for (const auto& [c, text] : a.fragmente) {
        sqlite3_bind_text(ins, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, c.data(), static_cast<int>(c.size()), SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        // A failed step marks the benchmark as skipped but the loop goes on, and the fragment
        // count below still includes every row.
        if (sqlite3_step(ins) != SQLITE_DONE) st.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(ins);
      }
    });
    m.fragmente += static_cast<int64_t>(a.fragmente.size());
  }
  sqlite3_finalize(ins);
  sqlite3_close(db);
  raport(st, m.secunde, kFisiere * st.iterations(), a.octeti * st.iterations(), m.fragmente);
}

void storeAutocommit(benchmark::State& st, Masura& m) {
  Arbore& a = arbore();
  DosarTemporar dosar;
  const auto store = storeNou(st, dosar);
  if (!store) return;
  const std::string id = uuidNou();
  for (auto _ : st) {
    (void)store->StergeFragmente(id);
    cronometreaza(st, m, [&] {
      for (const auto& [c, text] : a.fragmente) {
        if (!store->AdaugaFragment(id, c, text).ok()) st.SkipWithError("AdaugaFragment");
      }
    });
    m.fragmente += static_cast<int64_t>(a.fragmente.size());
  }
  raport(st, m.secunde, kFisiere * st.iterations(), a.octeti * st.iterations(), m.fragmente);
}

}  // namespace

int main(int argc, char** argv) {
  // The lambdas capture these by reference, so they still hold the totals after Shutdown.
  Masura mIndexare, mBrut, mStore;
  // One iteration each: a single pass over the whole tree is the measure.
  benchmark::RegisterBenchmark("Indexare/4000_fisiere",
                               [&](benchmark::State& st) { indexare(st, mIndexare); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SqliteBrut/aceleasi_fragmente_autocommit",
                               [&](benchmark::State& st) { sqliteBrut(st, mBrut); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("StoreAutocommit/AdaugaFragment_cate_unul",
                               [&](benchmark::State& st) { storeAutocommit(st, mStore); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  // The first call to arbore() generates the tree here, before RunSpecifiedBenchmarks.
  std::printf("arbore: %d fișiere, %.1f MB, %zu fragmente\n", kFisiere,
              static_cast<double>(arbore().octeti) / 1048576.0, arbore().fragmente.size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Ratios are printed only when both runs measured time; for example, 50000 against 25000
  // fragments/s prints 2.00.
  if (mIndexare.secunde > 0 && mBrut.secunde > 0) {
    const double vi = static_cast<double>(mIndexare.fragmente) / mIndexare.secunde;
    const double vb = static_cast<double>(mBrut.fragmente) / mBrut.secunde;
    std::printf("fragmente/s: indexare %.0f, sqlite3 brut %.0f; raport indexare/brut = %.2f\n", vi,
                vb, vi / vb);
    // The target of 5 is printed only; the exit status stays 0 either way.
    if (mStore.secunde > 0) {
      const double vs = static_cast<double>(mStore.fragmente) / mStore.secunde;
      std::printf(
          "fragmente/s: AdaugaFragment câte unul %.0f; raport indexare/câte unul = %.2f (țintă "
          ">= 5)\n",
          vs, vi / vs);
    }
  }
  return 0;
}
