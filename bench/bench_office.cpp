// In-process timings of each Office reader on the committed fixtures and of the table writer on
// 500 x 50 cells. Whole reads as processes, beside other tools: bench/citeste_office.cpp and
// bench/bench_office.sh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "office.h"

namespace {

const std::string dosarFixe =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/fixtures/office/")
        .string();

void BM_CitesteXlsx(benchmark::State& stare) {
  const std::string cale = dosarFixe + "registru.xlsx";
  for (auto _ : stare) benchmark::DoNotOptimize(citesteXlsx(cale));
}
BENCHMARK(BM_CitesteXlsx);

void BM_CitesteDocx(benchmark::State& stare) {
  const std::string cale = dosarFixe + "raport.docx";
  for (auto _ : stare) benchmark::DoNotOptimize(citesteDocx(cale));
}
BENCHMARK(BM_CitesteDocx);

void BM_CitestePptx(benchmark::State& stare) {
  const std::string cale = dosarFixe + "prezentare.pptx";
  for (auto _ : stare) benchmark::DoNotOptimize(citestePptx(cale));
}
BENCHMARK(BM_CitestePptx);

void BM_TabelMD(benchmark::State& stare) {
  std::vector<std::vector<std::string>> randuri(500, std::vector<std::string>(50));
  for (std::size_t r = 0; r < randuri.size(); ++r) {
    for (std::size_t c = 0; c < randuri[r].size(); ++c) {
      randuri[r][c] = "r" + std::to_string(r) + "c" + std::to_string(c) + (c % 7 == 0 ? "|x" : "");
    }
  }
  for (auto _ : stare) benchmark::DoNotOptimize(tabelMD(randuri));
  stare.SetItemsProcessed(stare.iterations() * 500 * 50);
}
BENCHMARK(BM_TabelMD);

}  // namespace

BENCHMARK_MAIN();
