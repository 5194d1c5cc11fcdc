// The ring of recent events: consecutive ids, both limits, and what a returning stream gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platforma/inel_evenimente.h"

namespace {

TEST(InelEvenimente, PastreazaCeleMaiNoiInLimite) {
  struct Caz {
    const char* descriere;
    std::size_t maxEv, maxOct;
    std::vector<std::size_t> marimi;  // one event of each size, in order
    uint64_t primulPastrat;           // 0: none kept
    std::size_t octeti;
  };
  // Traces: five 10-byte events with room for 3 keep ids 3..5 (30 bytes). Four 10-byte events
  // under 25 bytes keep ids 3..4 (20 bytes). A 40-byte event pushes out the earlier 10 and stays
  // alone, over the limit. After it, adding 5 bytes drops the 40 and leaves only id 2.
  std::vector<Caz> cazuri{
      {"gol", 3, 100, {}, 0, 0},
      {"sub ambele limite", 3, 100, {10, 10, 10}, 1, 30},
      {"numărul ajuns primul", 3, 100, {10, 10, 10, 10, 10}, 3, 30},
      {"octeții ajunși primii", 10, 25, {10, 10, 10, 10}, 3, 20},
      {"exact la limita de octeți", 10, 30, {10, 10, 10}, 1, 30},
      {"un eveniment mai mare decât limita rămâne singur", 10, 25, {10, 40}, 2, 40},
      {"după unul prea mare, următorul îl scoate", 10, 25, {40, 5}, 2, 5},
  };
  for (const auto& c : cazuri) {
    InelEvenimente inel(c.maxEv, c.maxOct);
    uint64_t id = 0;
    for (auto m : c.marimi) {
      // Ids start at 1 and rise by one per event, even while older events are dropped.
      uint64_t nou = inel.adauga(std::string(m, 'x'));
      EXPECT_EQ(nou, id + 1) << c.descriere;
      id = nou;
    }
    EXPECT_EQ(inel.ultimId(), c.marimi.size()) << c.descriere;
    EXPECT_EQ(inel.octeti(), c.octeti) << c.descriere;
    auto toate = inel.dupa(0);
    if (c.primulPastrat == 0) {
      EXPECT_TRUE(toate.empty()) << c.descriere;
      continue;
    }
    ASSERT_FALSE(toate.empty()) << c.descriere;
    EXPECT_EQ(toate.front().id, c.primulPastrat) << c.descriere;
    EXPECT_EQ(toate.back().id, c.marimi.size()) << c.descriere;
    for (std::size_t i = 0; i < toate.size(); ++i) {
      EXPECT_EQ(toate[i].id, c.primulPastrat + i) << c.descriere;
      // The event with id k was the k-th added, so its size is marimi[k - 1].
      EXPECT_EQ(toate[i].text.size(), c.marimi[c.primulPastrat - 1 + i]) << c.descriere;
    }
  }
}

TEST(InelEvenimente, DupaUnIdDaDoarCeleUrmatoare) {
  InelEvenimente inel(4, 1000);
  for (int i = 1; i <= 6; ++i) inel.adauga("e" + std::to_string(i));  // keeps 3..6
  struct Caz {
    uint64_t dupa;
    std::vector<std::string> asteptat;
  };
  std::vector<Caz> cazuri{
      {0, {"e3", "e4", "e5", "e6"}},  // older than everything kept: all that is left
      {2, {"e3", "e4", "e5", "e6"}},
      {3, {"e4", "e5", "e6"}},
      {5, {"e6"}},
      {6, {}},
      {99, {}},  // from a later run: nothing
  };
  for (const auto& c : cazuri) {
    std::vector<std::string> r;
    // dupa(n) returns the kept events with ids above n, in order.
    for (const auto& e : inel.dupa(c.dupa)) r.push_back(e.text);
    EXPECT_EQ(r, c.asteptat) << "după " << c.dupa;
  }
}

TEST(InelEvenimente, LimiteleImplicite) {
  InelEvenimente inel;
  // 10050 events against the default count of 10000 drop the first 50, so the oldest kept id is
  // 51.
  for (int i = 0; i < 10050; ++i) inel.adauga("x");
  EXPECT_EQ(inel.numar(), 10000u);
  EXPECT_EQ(inel.dupa(0).front().id, 51u);
  InelEvenimente mare;
  const std::string mega(1u << 20, 'y');
  // Twenty 1 MiB events leave 16 kept under the default byte limit, exactly 16 << 20 bytes.
  for (int i = 0; i < 20; ++i) mare.adauga(mega);
  EXPECT_EQ(mare.numar(), 16u);
  EXPECT_EQ(mare.octeti(), 16u << 20);
}

}  // namespace
