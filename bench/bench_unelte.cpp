// Tools: the cost of collecting a command's output through the executor beside the same command
// with its output thrown away by the shell, and the change preview beside the bare work of
// splitting both texts into line sets. Each iteration times both, so machine noise falls on both
// alike; the counter "raport" is tool time / baseline time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "unelte.h"

namespace {

using Ceas = std::chrono::steady_clock;

double secunde(Ceas::time_point a, Ceas::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void RuleazaIesireMare(benchmark::State& state) {
  const auto octeti = static_cast<int64_t>(state.range(0));
  Poarta poarta;
  const Executor executor(nullptr, poarta);
  const std::string producator = "head -c " + std::to_string(octeti) + " /dev/zero | tr '\\0' a";
  const std::string cu = jsonText(Json{{"comanda", producator}});
  const std::string fara = jsonText(Json{{"comanda", producator + " > /dev/null"}});
  double tUnealta = 0, tBaza = 0;
  for (auto _ : state) {
    const auto t0 = Ceas::now();
    benchmark::DoNotOptimize(executor.Executa("ruleaza", cu));
    const auto t1 = Ceas::now();
    benchmark::DoNotOptimize(executor.Executa("ruleaza", fara));
    const auto t2 = Ceas::now();
    tUnealta += secunde(t0, t1);
    tBaza += secunde(t1, t2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["MiB/s"] = static_cast<double>(octeti) * n / tUnealta / 1048576.0;
  state.counters["raport"] = tUnealta / tBaza;
}

std::string text(int linii, int schimbare) {
  std::string t;
  for (int i = 0; i < linii; ++i) {
    t += "    linia " + std::to_string(i % schimbare == 0 ? i + schimbare * 7 : i) +
         " din fisierul de proba, cu ceva text ca in cod\n";
  }
  return t;
}

void PrevizualizareDiferenta(benchmark::State& state) {
  const std::string vechi = text(static_cast<int>(state.range(0)), 1000000000);
  const std::string nou = text(static_cast<int>(state.range(0)), 10);
  double tDiff = 0, tBaza = 0;
  for (auto _ : state) {
    const auto t0 = Ceas::now();
    benchmark::DoNotOptimize(diferenta(vechi, nou));
    const auto t1 = Ceas::now();
    // The floor: both texts split into lines and put into hash sets, nothing written.
    for (const std::string_view s : {std::string_view(vechi), std::string_view(nou)}) {
      std::unordered_set<std::string_view> set;
      std::size_t p = 0;
      for (std::size_t q; (q = s.find('\n', p)) != std::string_view::npos; p = q + 1) {
        set.insert(s.substr(p, q - p));
      }
      set.insert(s.substr(p));
      benchmark::DoNotOptimize(set.size());
    }
    const auto t2 = Ceas::now();
    tDiff += secunde(t0, t1);
    tBaza += secunde(t1, t2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["MiB/s"] = static_cast<double>(vechi.size() + nou.size()) * n / tDiff / 1048576.0;
  state.counters["raport"] = tDiff / tBaza;
}

}  // namespace

BENCHMARK(RuleazaIesireMare)->Arg(16 << 20)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PrevizualizareDiferenta)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
