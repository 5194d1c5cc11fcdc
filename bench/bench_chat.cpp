// The cost of reading a streamed answer. The fake model server streams 200,000 content pieces;
// the same bytes are read twice in the same run:
//   Flux/unPas          through a whole step (chunk decoding, filter, events to an empty
//                       callback), thinking off so that every piece also passes the filter;
//   Flux/LiniiBrute     by the HTTP client split into lines, without parsing (the baseline);
// and the thinking filter alone, per piece. The ratio of the first two is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chat.h"
#include "util/server_model.h"
#include "util/temp.h"

namespace {

constexpr int nrBucati = 200000;

// Pieces that look like a model's: short words, some with diacritics, a few "<" that the filter
// has to hold back and release.
std::vector<std::string> bucatiText() {
  const char* cuvinte[] = {"Bună", " ziua", ", ", "fișierul", " are", " 3",    " rânduri",
                           " <",   "b",     ">",  "\n",       " și",  " atât", "."};
  std::vector<std::string> b;
  b.reserve(nrBucati);
  for (int i = 0; i < nrBucati; ++i) b.emplace_back(cuvinte[i % std::size(cuvinte)]);
  return b;
}

// The stream as the server sends it, in slices of about 1 MiB.
RaspunsModel raspunsMare() {
  RaspunsModel r;
  std::string felie;
  for (const auto& b : bucatiText()) {
    felie += flux::text(b);
    if (felie.size() > (1 << 20)) r.bucati.push_back(std::exchange(felie, {}));
  }
  felie += flux::usage(10, nrBucati);
  felie += flux::done();
  r.bucati.push_back(std::move(felie));
  return r;
}

struct Mediu {
  DosarTemporar dosar;
  ServerModel server;
  Poarta poarta;
  ClientHTTP client{timeoutModel};
  std::shared_ptr<Store> store;
  std::unique_ptr<Executor> exec;
  std::unique_ptr<Agent> agent;
  RaspunsModel raspuns = raspunsMare();

  Mediu() {
    store = DeschideStoreLa(dosar / "velkora.db").store;
    (void)store->SetSetare("server", server.adresa());
    exec = std::make_unique<Executor>(store, poarta);
    agent = std::make_unique<Agent>(store, poarta, *exec, client);
    RaspunsModel r = raspuns;
    server.laCerere([r](const CerereModel&) { return r; });
    server.ruta("/brut", [r](const CerereModel&) { return r; });
  }
};

Mediu& mediu() {
  static Mediu m;
  return m;
}

void unPas(benchmark::State& state) {
  Mediu& m = mediu();
  Conversatie c;
  c.Model = "bench";
  c.Gandire = false;
  std::vector<msgAPI> mesaje(1);
  mesaje[0].Role = "user";
  mesaje[0].Content = "scrie mult";
  Emitator gol = [](const ev&) {};
  std::size_t octeti = 0;
  for (auto _ : state) {
    auto r = m.agent->unPas(c, mesaje, {}, gol);
    if (!r.ok()) {
      state.SkipWithError(r.eroare().c_str());
      return;
    }
    octeti += r->Text.size();
    benchmark::DoNotOptimize(r->Tokeni);
  }
  state.SetItemsProcessed(state.iterations() * nrBucati);
  state.counters["octeti_text"] = static_cast<double>(octeti / state.iterations());
}

void liniiBrute(benchmark::State& state) {
  Mediu& m = mediu();
  CerereHTTP cerere;
  cerere.metoda = "POST";
  cerere.url = m.server.adresa() + "/brut";
  std::size_t linii = 0;
  for (auto _ : state) {
    auto r = m.client.Linii(
        cerere, [](long) { return true; },
        [&](std::string_view l) {
          linii += !l.empty();
          return true;
        });
    if (!r.ok()) {
      state.SkipWithError(r.eroare().c_str());
      return;
    }
  }
  benchmark::DoNotOptimize(linii);
  state.SetItemsProcessed(state.iterations() * nrBucati);
}

void filtru(benchmark::State& state) {
  const auto bucati = bucatiText();
  std::size_t iesire = 0;
  for (auto _ : state) {
    filtruGandire f;
    for (const auto& b : bucati) iesire += f.filtreaza(b).size();
  }
  benchmark::DoNotOptimize(iesire);
  state.SetItemsProcessed(state.iterations() * nrBucati);
}

BENCHMARK(unPas)->Name("Flux/unPas")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(liniiBrute)
    ->Name("Flux/LiniiBrute")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK(filtru)->Name("FiltruGandire/200000bucati")->Unit(benchmark::kMillisecond);

// Keeps the items per second of each benchmark so that the ratio can be printed.
class Raport : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> viteze;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end()) viteze[r.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Raport raport;
  benchmark::RunSpecifiedBenchmarks(&raport);
  // Names carry suffixes such as "/min_time:2.000".
  auto viteza = [&](const std::string& nume) {
    for (const auto& [n, x] : raport.viteze)
      if (n.rfind(nume, 0) == 0) return x;
    return 0.0;
  };
  const double pas = viteza("Flux/unPas"), brut = viteza("Flux/LiniiBrute"),
               f = viteza("FiltruGandire/");
  if (pas > 0 && brut > 0) {
    std::printf("\nunPas: %.0f bucăți/s; linii brute: %.0f linii/s; raport unPas/brut: %.2f\n", pas,
                brut, pas / brut);
  }
  if (f > 0) std::printf("filtrul de gândire: %.1f ns pe bucată\n", 1e9 / f);
  benchmark::Shutdown();
  return 0;
}
