// Lexical path cleaning, joining, containment and home-folder expansion.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platforma/cale.h"
#include "util/mediu.h"

namespace {

struct CazCale {
  std::string intrare, asteptat;
};

TEST(Cale, CurataCaleLexical) {
  // Cleaning never climbs above the root: /.. gives /, while a relative path keeps its leading ..
  // elements. An empty path gives ".", and names such as ..x are ordinary names.
  const CazCale cazuri[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//", "/"},
      {"a", "a"},
      {"a/", "a"},
      {"/a/b/", "/a/b"},
      {"a//b///c", "a/b/c"},
      {"./a/./b/.", "a/b"},
      {"a/../b", "b"},
      {"a/..", "."},
      {"a/b/../../..", ".."},
      {"../a", "../a"},
      {"../../a/..", "../.."},
      {"/..", "/"},
      {"/../../a", "/a"},
      {"/a/b/../../../c", "/c"},
      {"/a/./b/../c/", "/a/c"},
      {"a/b/..x/.y", "a/b/..x/.y"},
      {"/ spaţiu /ă//", "/ spaţiu /ă"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(curataCale(c.intrare), c.asteptat) << c.intrare;
}

TEST(Cale, ElementeleCaii) {
  struct Caz {
    std::string cale;
    std::vector<std::string_view> asteptat;
  };
  // Empty and "." elements are skipped while ".." is kept, so a root-only path has no elements.
  const Caz cazuri[] = {
      {"", {}},
      {"/", {}},
      {".", {}},
      {"a", {"a"}},
      {"/a//./b/", {"a", "b"}},
      {"../a/..", {"..", "a", ".."}},
      {"./.x/..y", {".x", "..y"}},
  };
  for (const auto& c : cazuri) EXPECT_EQ(elementeCale(c.cale), c.asteptat) << c.cale;
}

TEST(Cale, UnesteCaiIgnoraPartileGoale) {
  struct Caz {
    std::string a, b, asteptat;
  };
  // A leading slash on the second part does not restart from the root, and the result is cleaned,
  // as in /r/s + ../x = /r/x. Two empty parts give an empty string, not ".".
  const Caz cazuri[] = {
      {"", "", ""},
      {"", "a/b/", "a/b"},
      {"/r/", "", "/r"},
      {"/r", "x.txt", "/r/x.txt"},
      {"/r/", "/x.txt", "/r/x.txt"},
      {"/r/s", "../x", "/r/x"},
      {"/home/u", "/docs", "/home/u/docs"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(unesteCai(c.a, c.b), c.asteptat) << c.a << " + " << c.b;
}

TEST(Cale, DosarParinte) {
  // The parent of / is / itself, and a single relative name or an empty path has "." as its
  // parent.
  const CazCale cazuri[] = {
      {"/a/b", "/a"}, {"/a/b/", "/a"}, {"/a", "/"}, {"/", "/"}, {"b", "."}, {"a/b", "a"}, {"", "."},
  };
  for (const auto& c : cazuri) EXPECT_EQ(dosarParinte(c.intrare), c.asteptat) << c.intrare;
}

TEST(Cale, EsteInDosarPeElementeIntregi) {
  struct Caz {
    std::string cale, dosar;
    bool asteptat;
  };
  // Containment compares whole elements and is case-sensitive: /a/bc is not in /a/b, and an empty
  // folder holds nothing. "." holds relative paths that do not start with "..", but no absolute
  // path.
  const Caz cazuri[] = {
      {"/a/b/c", "/a/b", true},   {"/a/b", "/a/b", true}, {"/a/bc", "/a/b", false},
      {"/a/bc/d", "/a/b", false}, {"/a", "/a/b", false},  {"/x/y", "/", true},
      {"/a/b/c", "", false},      {"a/b", ".", true},     {"..", ".", false},
      {"../a", ".", false},       {"/a", ".", false},     {"a/b", "a", true},
      {"ab/c", "a", false},       {"/A/b", "/a", false},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(esteInDosar(c.cale, c.dosar), c.asteptat) << c.cale << " in " << c.dosar;
  }
}

TEST(Cale, ExtindeDoarTildaDeLaInceput) {
  // HOME carries a trailing double slash that every expansion cleans away. ~docs is read as
  // ~/docs, and ~/a/../../b climbs above the home folder to /home/b.
  VariabilaMediu home("HOME", "/home/test//");
  const CazCale cazuri[] = {
      {"~", "/home/test"},
      {"~/", "/home/test"},
      {"~/docs/a.txt", "/home/test/docs/a.txt"},
      {"~docs", "/home/test/docs"},
      {"~/a/../../b", "/home/b"},
      {"~//x/./y/", "/home/test/x/y"},
      // Anything that does not begin with "~" is left exactly as given, uncleaned.
      {"", ""},
      {"/tmp//x/", "/tmp//x/"},
      {"a/~/b", "a/~/b"},
      {" ~/x", " ~/x"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(extinde(c.intrare), c.asteptat) << c.intrare;
}

}  // namespace
