// The fragment search on a large knowledge base: 100,000 generated fragments of about 3,000 bytes
// in 500 sources, in one file built once per run in a temporary folder. Compares CautaFragmente
// (trigram index, then LIKE) with the plain LIKE scan on the same file, for a query that finds
// nothing and one that finds a few fragments, and prints the size of the file without and with
// the index, the time the start-up migration takes to build it and the time a later start takes
// to check it.
// VELKORA_BENCH_FRAGMENTE sets another fragment count (a quicker run).
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "store.h"
#include "util/temp.h"

namespace {

using Ceas = std::chrono::steady_clock;

const char* const cautareSimpla =
    "SELECT su.nume, COALESCE(su.descriere,''), su.cale, f.cale, f.text\n\t  FROM fragmente f "
    "JOIN surse su ON su.id=f.sursa_id\n\t  WHERE su.activa=1 AND (f.text LIKE ? OR f.cale LIKE "
    "?) LIMIT ?";

constexpr int kSurse = 500;
constexpr const char* kRar = "unicornVelkora7";       // in 5 fragments
constexpr const char* kLipsa = "qjxwvkLipsaVelkora";  // in none

double ms(Ceas::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

int64_t marime(const std::string& cale) {
  struct stat st {};
  return ::stat(cale.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

void exec(sqlite3* db, const char* sql) {
  char* e = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &e) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, e != nullptr ? e : "?");
    std::exit(1);
  }
}

// Words of a made-up vocabulary, used with a Zipf-like frequency as in real text and code.
struct Vocabular {
  std::vector<std::string> cuvinte;
  std::discrete_distribution<std::size_t> frecventa;

  explicit Vocabular(std::mt19937& g) {
    const char* litere[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",
                            "o", "p", "r", "s", "t", "u", "v", "z", "ă", "â", "î", "ș", "ț"};
    std::vector<double> ponderi;
    for (int i = 0; i < 4000; ++i) {
      std::string c;
      const int n = 3 + static_cast<int>(g() % 8);
      for (int k = 0; k < n; ++k) c += litere[g() % (i < 3000 ? 22 : 27)];
      if (i % 5 == 0) c[0] = static_cast<char>(c[0] - 'a' + 'A');
      cuvinte.push_back(c);
      ponderi.push_back(1.0 / (i + 1));
    }
    frecventa = std::discrete_distribution<std::size_t>(ponderi.begin(), ponderi.end());
  }
};

// Writes the fragments straight into the file, the way an older build left it: no index.
void genereaza(const std::string& cale, int64_t nrFragmente) {
  std::mt19937 g(42);
  Vocabular v(g);
  sqlite3* db = nullptr;
  sqlite3_open(cale.c_str(), &db);
  exec(db, "PRAGMA journal_mode = WAL; DROP TABLE IF EXISTS fragmente_tri; BEGIN");
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO surse(id,nume,tip,cale,colectie,descriere,activa,stare,detalii,"
                     "fragmente,octeti) VALUES(?,?,'folder',?,'Toate sursele','',1,'indexat','',"
                     "0,0)",
                     -1, &s, nullptr);
  for (int i = 0; i < kSurse; ++i) {
    const std::string id = "sursa-" + std::to_string(i), cale = "/proiecte/" + id;
    sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, cale.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "INSERT INTO fragmente(sursa_id,cale,text) VALUES(?,?,?)", -1, &s,
                     nullptr);
  std::string text;
  for (int64_t i = 0; i < nrFragmente; ++i) {
    text.clear();
    std::string linie;
    const bool rar = i % (nrFragmente / 5) == nrFragmente / 10;
    while (text.size() < 2930) {
      linie = "  ";
      while (linie.size() < 72) linie += v.cuvinte[v.frecventa(g)] + " ";
      text += linie + "\n";
      if (rar && text.size() > 1500 && text.find(kRar) == std::string::npos)
        text += std::string("// ") + kRar + "\n";
    }
    const std::string sursa = "sursa-" + std::to_string(i % kSurse);
    const std::string fisier =
        "src/modul" + std::to_string(i / kSurse % 40) + "/fisier" + std::to_string(i / 40) + ".ts";
    sqlite3_bind_text(s, 1, sursa.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, fisier.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
}

void checkpoint(const std::string& cale) {
  sqlite3* db = nullptr;
  sqlite3_open(cale.c_str(), &db);
  exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
}

struct Timpi {
  double median = 0, maxim = 0;
  std::size_t lovituri = 0;
};

Timpi masoara(int repetari, const std::function<std::size_t()>& f) {
  std::vector<double> t;
  std::size_t n = 0;
  for (int i = 0; i < repetari; ++i) {
    const auto t0 = Ceas::now();
    n = f();
    t.push_back(ms(Ceas::now() - t0));
  }
  std::sort(t.begin(), t.end());
  return {t[t.size() / 2], t.back(), n};
}

std::size_t scanare(sqlite3* db, const std::string& q) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, cautareSimpla, -1, &st, nullptr);
  const std::string tipar = "%" + q + "%";
  sqlite3_bind_text(st, 1, tipar.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 2, tipar.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_int64(st, 3, 8);
  std::size_t n = 0;
  while (sqlite3_step(st) == SQLITE_ROW) ++n;
  sqlite3_finalize(st);
  return n;
}

}  // namespace

int main() {
  int64_t nrFragmente = 100000;
  if (const char* e = std::getenv("VELKORA_BENCH_FRAGMENTE")) nrFragmente = std::atoll(e);
  nrFragmente = std::max<int64_t>(nrFragmente, 10);
  DosarTemporar dosar;
  const std::string cale = dosar / "velkora.db";
  { auto d = DeschideStoreLa(cale); }  // the schema

  auto t0 = Ceas::now();
  genereaza(cale, nrFragmente);
  const int64_t faraIndex = marime(cale);
  std::printf("fișier: %lld fragmente în %d surse, generate în %.1f s; %.1f MB fără index\n",
              static_cast<long long>(nrFragmente), kSurse, ms(Ceas::now() - t0) / 1000,
              static_cast<double>(faraIndex) / 1048576.0);

  // The start-up migration finds the fragments without an index and builds it.
  t0 = Ceas::now();
  auto d = DeschideStoreLa(cale);
  if (!d.store || !d.eroare.ok()) {
    std::fprintf(stderr, "deschidere: %s\n", d.eroare.ok() ? "?" : d.eroare.eroare().c_str());
    return 1;
  }
  const double migrare = ms(Ceas::now() - t0);
  checkpoint(cale);
  const int64_t cuIndex = marime(cale);
  std::printf("migrarea a construit indexul în %.1f s; %.1f MB cu index (%.2f x)\n", migrare / 1000,
              static_cast<double>(cuIndex) / 1048576.0,
              static_cast<double>(cuIndex) / static_cast<double>(faraIndex));

  // Every later start only checks that the index is in step.
  t0 = Ceas::now();
  { auto iar = DeschideStoreLa(cale); }
  std::printf("o pornire ulterioară (verificarea indexului): %.1f ms\n", ms(Ceas::now() - t0));

  sqlite3* brut = nullptr;
  sqlite3_open_v2(cale.c_str(), &brut, SQLITE_OPEN_READONLY, nullptr);
  Store& s = *d.store;
  int stare = 0;
  for (const auto& [nume, q] : {std::pair{"ratare", kLipsa}, std::pair{"rar", kRar}}) {
    const Timpi index = masoara(31, [&] { return s.CautaFragmente(q, 8)->size(); });
    const Timpi simplu = masoara(5, [&] { return scanare(brut, q); });
    const double raport = simplu.median / std::max(index.median, 1e-3);
    std::printf(
        "%-7s \"%s\": index mediana %.3f ms, maxim %.3f ms (%zu lovituri) | scanare LIKE mediana "
        "%.1f ms, maxim %.1f ms (%zu lovituri) | %.0f x mai rapid\n",
        nume, q, index.median, index.maxim, index.lovituri, simplu.median, simplu.maxim,
        simplu.lovituri, raport);
    if (index.lovituri != simplu.lovituri) {
      std::printf("  DIFERENȚĂ de lovituri\n");
      stare = 1;
    }
    std::printf("  țintă: >= 100 x și mediana < 5 ms: %s\n",
                raport >= 100 && index.median < 5 ? "atinsă" : "NEATINSĂ");
  }
  sqlite3_close(brut);
  return stare;
}
