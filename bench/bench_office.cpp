// Office readers, two ways:
//   bench_office                    in-process timings of each reader on the committed fixtures
//                                   and of the table writer on 500 x 50 cells (Google Benchmark)
//   bench_office citeste <fisier>   prints CitesteOffice of the file: one whole read as a
//                                   process, for bench/bench_office.sh to set beside other tools
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "citeste") == 0) {
    const std::string text = CitesteOffice(argv[2]);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
