// An indexing run's inserts grouped into transactions: other connections see them group by group,
// a group commits at 256 fragments or once 250 ms old, and closing the store loses only the open
// group without waiting for it.
#include <chrono>
#include <thread>

#include "util/store_comun.h"

namespace {

using Grup = StoreTest;

int64_t numar(const std::string& cale) {
  return std::stoll(valoareBruta(cale, "SELECT count(*) FROM fragmente"));
}

Sursa sursa() {
  Sursa s;
  s.ID = "s";
  s.Nume = "Note";
  s.Activa = true;
  s.Stare = "indexare";
  return s;
}

TEST_F(Grup, AltiiVadFragmenteleGrupCuGrup) {
  ASSERT_TRUE(s->AdaugaSursa(sursa()).ok());
  GrupFragmente g = s->GrupeazaFragmente();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(g.AdaugaFragment("s", "a.md", "unu doi trei").ok());
  EXPECT_EQ(numar(cale), 0);
  EXPECT_EQ(g.Inserate(), 10);
  EXPECT_EQ(g.Stocate(), 0);
  ASSERT_TRUE(g.Incheie().ok());
  EXPECT_EQ(numar(cale), 10);
  EXPECT_EQ(g.Stocate(), 10);

  // A full group commits by itself.
  for (int i = 0; i < GrupFragmente::kMaxFragmente; ++i)
    ASSERT_TRUE(g.AdaugaFragment("s", "b.md", "patru cinci").ok());
  EXPECT_EQ(numar(cale), 10 + GrupFragmente::kMaxFragmente);

  // So does an old one, between files.
  ASSERT_TRUE(g.AdaugaFragment("s", "c.md", "șase").ok());
  g.IncheieDacaAExpirat();
  EXPECT_EQ(numar(cale), 10 + GrupFragmente::kMaxFragmente);
  std::this_thread::sleep_for(std::chrono::milliseconds(GrupFragmente::kMaxMilisecunde + 20));
  g.IncheieDacaAExpirat();
  EXPECT_EQ(numar(cale), 11 + GrupFragmente::kMaxFragmente);

  // The search finds what was committed through the index, and the group's connection keeps the
  // index in step like any other.
  ASSERT_TRUE(g.AdaugaFragment("s", "d.md", "șapte opt").ok());
  EXPECT_TRUE(s->CautaFragmente("șapte", -1)->empty());
  ASSERT_TRUE(g.Incheie().ok());
  EXPECT_EQ(s->CautaFragmente("șapte", -1)->size(), 1u);
  EXPECT_EQ(s->CautaFragmente("cinci", -1)->size(),
            static_cast<std::size_t>(GrupFragmente::kMaxFragmente));
  EXPECT_EQ(valoareBruta(cale, "SELECT count(*) FROM fragmente_tri"),
            std::to_string(12 + GrupFragmente::kMaxFragmente));
}

TEST_F(Grup, GrupulSeScrieCandDispare) {
  {
    GrupFragmente g = s->GrupeazaFragmente();
    ASSERT_TRUE(g.AdaugaFragment("s", "a.md", "x").ok());
  }
  EXPECT_EQ(numar(cale), 1);
}

TEST_F(Grup, InchidereaStoreuluiPierdeDoarGrupulDeschisFaraSaIlAstepte) {
  GrupFragmente g = s->GrupeazaFragmente();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(g.AdaugaFragment("s", "a.md", "x").ok());
  ASSERT_TRUE(g.Incheie().ok());
  ASSERT_TRUE(g.AdaugaFragment("s", "a.md", "y").ok());
  // The open transaction holds no gate between calls, so closing returns at once.
  ASSERT_TRUE(s->Inchide().ok());
  EXPECT_EQ(g.AdaugaFragment("s", "a.md", "z").eroare(), "baza de date este închisă");
  EXPECT_EQ(g.Incheie().ok(), true);  // nothing left open
  EXPECT_EQ(g.Stocate(), 5);
  EXPECT_EQ(g.Inserate(), 5);
  EXPECT_EQ(numar(cale), 5);
}

}  // namespace
