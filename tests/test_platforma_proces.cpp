// The process runner, with real programs from the search path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platforma/proces.h"

namespace {

TEST(Proces, IesireaSiEroareaStandardIntrUnSingurFlux) {
  const auto r =
      ruleazaProces("bash", {"-c", "echo unu; echo doi >&2; printf trei; printf ' patru' >&2"});
  EXPECT_EQ(r.eroare, "");
  EXPECT_EQ(r.text, "unu\ndoi\ntrei patru");
}

TEST(Proces, ArgumenteleTrecNeschimbateCaArgumenteSeparate) {
  const std::vector<std::string> argumente = {
      "-c", "printf '[%s]' \"$@\"", "x", "a b", "", "$HOME", "ă;`x`"};
  const auto r = ruleazaProces("bash", argumente);
  EXPECT_EQ(r.eroare, "");
  EXPECT_EQ(r.text, "[a b][][$HOME][ă;`x`]");
}

TEST(Proces, FeluriDeIncheiere) {
  struct Caz {
    std::string program;
    std::vector<std::string> argumente;
    std::string text, eroare;
  };
  const Caz cazuri[] = {
      {"bash", {"-c", "exit 0"}, "", ""},
      {"bash", {"-c", "echo gata; exit 3"}, "gata\n", "codul de ieșire 3"},
      {"bash", {"-c", "kill -9 $$"}, "", "oprit de semnalul 9 (Killed)"},
      {"program-care-nu-exista-velkora",
       {},
       "",
       "nu pot porni program-care-nu-exista-velkora: "
       "programul nu a fost găsit"},
      // Standard input is empty, so a program that reads it ends at once.
      {"cat", {}, "", ""},
  };
  for (const auto& c : cazuri) {
    const auto r = ruleazaProces(c.program, c.argumente);
    EXPECT_EQ(r.text, c.text) << c.program;
    EXPECT_EQ(r.eroare, c.eroare) << c.program;
  }
}

TEST(Proces, IesireMareFaraBlocare) {
  // Far more than a pipe holds: the runner must read while the program writes.
  std::size_t total = 0;
  std::size_t bucati = 0;
  const auto r = ruleazaProces("head", {"-c", "5000000", "/dev/zero"}, [&](std::string_view b) {
    total += b.size();
    ++bucati;
  });
  EXPECT_EQ(r.eroare, "");
  EXPECT_EQ(total, 5000000u);
  EXPECT_GT(bucati, 1u);
}

TEST(Proces, SemnalulSigpipeEsteImplicitInCopil) {
  // With SIGPIPE ignored by the application, `yes | head` would complain of write errors.
  signal(SIGPIPE, SIG_IGN);
  const auto r = ruleazaProces("bash", {"-c", "yes | head -n 2"});
  EXPECT_EQ(r.eroare, "");
  EXPECT_EQ(r.text, "y\ny\n");
}

}  // namespace
