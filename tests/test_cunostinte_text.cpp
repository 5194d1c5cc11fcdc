// Cutting texts into fragments, byte counts for people and the rules of a folder walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cunostinte.h"

namespace {

// Returns n copies of one byte, to build lines of exact sizes.
std::string linie(std::size_t octeti, char c = 'x') {
  return std::string(octeti, c);
}

// Reduces fragments to their sizes so a case table can state only lengths.
std::vector<std::size_t> marimi(const std::vector<std::string>& fragmente) {
  std::vector<std::size_t> r;
  for (const auto& f : fragmente) r.push_back(f.size());
  return r;
}

// The table fits a cap of 3001 bytes per fragment, counting the newline appended after the last
// line: 1999 + 1 + 1000 + 1 = 3001 stays one fragment, while 2000 + 1 + 1000 + 1 = 3002 splits. A
// longer line stays whole in its own fragment, and text of only ASCII or Unicode whitespace gives
// none.
TEST(TaieText, MarimiDeFragmentLaCapeteDeRand) {
  struct Caz {
    const char* nume;
    std::string text;
    std::vector<std::size_t> asteptat;
  } cazuri[] = {
      {"gol", "", {}},
      {"doar spatii ASCII", " \t\n\r\n  ", {}},
      {"doar spatii Unicode", "\xC2\xA0\n\xE3\x80\x80", {}},
      {"o linie fara sfarsit", "abc", {4}},
      {"patru linii de 1000",
       linie(1000) + "\n" + linie(1000) + "\n" + linie(1000) + "\n" + linie(1000),
       {2002, 2002}},
      {"1999 + 1000 incap", linie(1999) + "\n" + linie(1000), {3001}},
      {"2000 + 1000 nu incap", linie(2000) + "\n" + linie(1000), {2001, 1001}},
      {"o linie de 5000", linie(5000), {5001}},
      {"linie lunga dupa una scurta", "a\n" + linie(5000) + "\nb", {2, 5001, 2}},
  };
  for (const auto& c : cazuri) {
    const auto fragmente = taieText(c.text);
    EXPECT_EQ(marimi(fragmente), c.asteptat) << c.nume;
    // Every fragment ends with a newline, the last because cutting appends it.
    for (const auto& f : fragmente) EXPECT_EQ(f.back(), '\n') << c.nume;
  }
}

// "unu\ndoi\n" keeps its own last newline and gains one more; carriage returns stay.
TEST(TaieText, TexteleExactePastreazaCarriageReturnSiUltimulRandGol) {
  struct Caz {
    const char* nume;
    std::string text;
    std::vector<std::string> asteptat;
  } cazuri[] = {
      {"doua linii cu sfarsit", "unu\ndoi\n", {"unu\ndoi\n\n"}},
      {"CRLF", "unu\r\ndoi", {"unu\r\ndoi\n"}},
      {"diacritice", "ăîșțâ\n", {"ăîșțâ\n\n"}},
      // A blank fragment closed before a longer line stays; a blank last fragment goes.
      {"fragment alb inchis", linie(3000, ' ') + "\nx", {linie(3000, ' ') + "\n", "x\n"}},
      {"ultimul fragment alb", linie(3000) + "\n   ", {linie(3000) + "\n"}},
      {"ultimul fragment alb Unicode", linie(3000) + "\n\xE2\x80\xA8", {linie(3000) + "\n"}},
  };
  for (const auto& c : cazuri) EXPECT_EQ(taieText(c.text), c.asteptat) << c.nume;
}

// Joined, the fragments give back the text plus the appended newline, none longer than 3001 bytes.
TEST(TaieText, FragmenteleLipiteRefacTextul) {
  std::string text;
  // Line lengths vary with i % 97, so fragment borders fall at varied points.
  for (int i = 0; i < 500; ++i) text += "rândul " + std::to_string(i) + " " + linie(i % 97) + "\n";
  std::string impreuna;
  for (const auto& f : taieText(text)) {
    EXPECT_LE(f.size(), 3001u);
    impreuna += f;
  }
  EXPECT_EQ(impreuna, text + "\n");
}

// Each unit is 1024 of the one below and the result is truncated: 5000000 / 1048576 is 4.77, shown
// as "4 MB"; MB is the largest unit, so 5 << 40 bytes is 5242880 MB.
TEST(Kb, RotunjesteInJosLaUnitate) {
  struct Caz {
    int64_t octeti;
    const char* text;
  } cazuri[] = {
      {0, "0 B"},        {1023, "1023 B"},  {1024, "1 KB"},    {1048575, "1023 KB"},
      {1048576, "1 MB"}, {5000000, "4 MB"}, {2097152, "2 MB"}, {int64_t{5} << 40, "5242880 MB"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(kb(c.octeti), c.text) << c.octeti;
}

// The extension set holds lowercase entries with their dot, so ".MD", "md" and ".hpp" are absent;
// skipped folder names match exactly, so ".Cache", "Build" and "builds" are walked.
TEST(RegulileParcurgerii, ExtensiiSiDosareSarite) {
  EXPECT_EQ(extensiiText.size(), 29u);
  for (const char* e : {".md", ".svelte", ".env", ".cfg", ".ps1", ".h"}) {
    EXPECT_TRUE(extensiiText.contains(e)) << e;
  }
  for (const char* e : {".MD", "md", ".png", ".docx", ".hpp", ""}) {
    EXPECT_FALSE(extensiiText.contains(e)) << e;
  }
  struct Caz {
    const char* nume;
    bool sarit;
  } cazuri[] = {
      {".git", true},    {"node_modules", true},  {"__pycache__", true}, {".venv", true},
      {"venv", true},    {"dist", true},          {"build", true},       {"target", true},
      {".cache", true},  {".cache-loader", true}, {".Cache", false},     {"Build", false},
      {"builds", false}, {"x.git", false},        {"cache", false},      {"", false},
  };
  for (const auto& c : cazuri) EXPECT_EQ(dosarSarit(c.nume), c.sarit) << c.nume;
}

}  // namespace
