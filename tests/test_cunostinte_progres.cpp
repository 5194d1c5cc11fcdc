// What an indexing run tells of its progress: counts that only grow, at most about ten reports a
// second, and a last report that matches the outcome stored in the source's row.
#include <chrono>
#include <thread>

#include "util/cunostinte_comun.h"

namespace {

using Etapa = Indexator::Etapa;
using Ceas = std::chrono::steady_clock;
using IndexareProgres = IndexareTest;

struct Raport {
  ProgresIndexare p;
  Ceas::time_point cand;
};

TEST_F(IndexareProgres, NumaratorileCrescDeCelMultZeceOriPeSecundaIarUltimulEsteRezultatul) {
  constexpr int kFisiere = 300;
  for (int i = 0; i < kFisiere; ++i) {
    // Two fragments per file, and every tenth file not UTF-8: listed, but nothing stored.
    const std::string linie(1800, static_cast<char>('a' + i % 26));
    scrie("d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
          i % 10 == 9 ? std::string("\xFF\xFE") : linie + "\n" + linie + "\n");
  }
  const Sursa s = adauga(arbore.string());

  // The observer slows each file down, so that the run lasts long enough to be throttled.
  Indexator ix(store, [](Etapa e, const Sursa&) {
    if (e == Etapa::Fisier) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  });
  std::vector<Raport> rapoarte;
  Sursa copie = citeste(s.ID);
  const auto t0 = Ceas::now();
  ix.Indexeaza(copie, [&](const ProgresIndexare& p) { rapoarte.push_back({p, Ceas::now()}); });
  const auto durata = Ceas::now() - t0;

  const Sursa dupa = citeste(s.ID);
  ASSERT_EQ(dupa.Stare, "indexat");
  EXPECT_EQ(dupa.Fragmente, 2 * (kFisiere - kFisiere / 10));
  ASSERT_GE(rapoarte.size(), 3u);  // the start, some while it runs, the end

  EXPECT_EQ(rapoarte.front().p.fisiereGata, 0);
  for (std::size_t i = 0; i < rapoarte.size(); ++i) {
    const auto& p = rapoarte[i].p;
    EXPECT_EQ(p.id, s.ID);
    EXPECT_EQ(p.fisiereTotal, kFisiere);
    if (i == 0) continue;
    const auto& q = rapoarte[i - 1].p;
    EXPECT_GE(p.fisiereGata, q.fisiereGata);
    EXPECT_GE(p.fragmente, q.fragmente);
    EXPECT_GE(p.octeti, q.octeti);
  }
  const auto& ultim = rapoarte.back().p;
  EXPECT_EQ(ultim.fisiereGata, kFisiere);
  EXPECT_EQ(ultim.fragmente, dupa.Fragmente);
  EXPECT_EQ(ultim.fragmente, store->NrFragmente());
  EXPECT_EQ(ultim.octeti, dupa.Octeti);

  // One report per 100 ms at most while it runs, plus the one at its end.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(durata).count();
  EXPECT_LE(static_cast<int64_t>(rapoarte.size()), ms / kIntervalProgresMs + 2)
      << rapoarte.size() << " rapoarte în " << ms << " ms";
}

TEST_F(IndexareProgres, RulareaEsuataSeIncheieTotCuUnRaport) {
  const Sursa s = adauga((arbore / "nu-exista").string());
  std::vector<ProgresIndexare> rapoarte;
  Sursa copie = citeste(s.ID);
  Indexator(store).Indexeaza(copie, [&](const ProgresIndexare& p) { rapoarte.push_back(p); });
  EXPECT_EQ(copie.Stare, "esuat");
  ASSERT_EQ(rapoarte.size(), 1u);
  EXPECT_EQ(rapoarte[0].fisiereTotal, 0);
  EXPECT_EQ(rapoarte[0].fragmente, 0);
}

TEST_F(IndexareProgres, RulareaFaraObservatorStocheazaToateInserarileGrupate) {
  // More fragments than one group holds, so several groups commit during the run.
  for (int i = 0; i < 40; ++i) {
    std::string text;
    for (int r = 0; r < 30; ++r) text += std::string(290, static_cast<char>('a' + r % 26)) + "\n";
    scrie("f" + std::to_string(i) + ".md", text);
  }
  const Sursa s = adauga(arbore.string());
  const Sursa dupa = indexeaza(s.ID);
  EXPECT_EQ(dupa.Fragmente, 40 * 3);
  EXPECT_EQ(fragmente(s.ID).size(), 120u);
  EXPECT_EQ(store->CautaFragmente(".MD", -1)->size(), 120u);  // through the index, on the path
}

}  // namespace
