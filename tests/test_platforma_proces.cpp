// The process runner, with real programs from the search path.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platforma/proces.h"

namespace {

using Ceas = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The group whose leader printed its own pid ("$$") on the first line of `text`.
pid_t grupDin(const std::string& text) {
  return static_cast<pid_t>(std::stol(text.substr(0, text.find('\n'))));
}

// Waits up to `cat` for the group to have no member left.
bool grupIncheiat(pid_t grup, std::chrono::seconds cat = 5s) {
  const auto termen = Ceas::now() + cat;
  while (Ceas::now() < termen) {
    if (!grupulAreMembri(grup)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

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

TEST(Proces, FiecareComandaInGrupulEi) {
  // The child's group id is its own pid, not ours.
  const auto r = ruleazaProces("bash", {"-c", "echo $$; ps -o pgid= -p $$"});
  ASSERT_EQ(r.eroare, "");
  const pid_t pid = grupDin(r.text);
  EXPECT_EQ(std::stol(r.text.substr(r.text.find('\n') + 1)), pid);
  EXPECT_NE(pid, ::getpgrp());
}

TEST(Proces, LucrulInFundalNuTineApelul) {
  // The program ends at once; what its background jobs write within the grace is kept, and a
  // job that keeps the pipe open does not hold the call.
  struct Caz {
    std::string comanda, text;
  };
  const Caz cazuri[] = {
      {"sleep 30 & echo pornit", "pornit\n"},
      {"(sleep 0.1; echo tarziu) & echo devreme", "devreme\ntarziu\n"},
      {"(sleep 30; echo niciodata) & (sleep 0.05; echo aproape) & echo acum", "acum\naproape\n"},
  };
  for (const auto& c : cazuri) {
    auto grupuri = std::make_shared<GrupuriProcese>();
    const auto inceput = Ceas::now();
    const auto r = ruleazaProces("bash", {"-c", "echo $$; " + c.comanda}, {nullptr, grupuri});
    EXPECT_LT(Ceas::now() - inceput, 5s) << c.comanda;
    EXPECT_EQ(r.eroare, "") << c.comanda;
    const pid_t grup = grupDin(r.text);
    EXPECT_EQ(r.text.substr(r.text.find('\n') + 1), c.text) << c.comanda;
    // Whatever still runs is ended with the rest at exit.
    grupuri->OpresteToate();
    EXPECT_TRUE(grupIncheiat(grup)) << c.comanda;
  }
}

TEST(Proces, OprireaTerminaGrupulIntreg) {
  // A stop ends the call at once; the group goes with SIGTERM, or with SIGKILL 2 s later when
  // it ignores SIGTERM, and also a background job of it. The stop may come before the start.
  struct Caz {
    std::string comanda;
    bool oprireDinainte;
  };
  const Caz cazuri[] = {
      {"sleep 30", false},
      {"sleep 30 & sleep 30", false},
      {"trap '' TERM; sleep 30 & sleep 30", false},
      {"sleep 30", true},
  };
  for (const auto& c : cazuri) {
    SemnalOprire oprire;
    auto grupuri = std::make_shared<GrupuriProcese>();
    if (c.oprireDinainte) oprire.Opreste();
    pid_t grup = 0;
    std::thread opritor;
    const auto r = ruleazaProces("bash", {"-c", "echo $$; " + c.comanda},
                                 [&](std::string_view b) {
                                   if (grup != 0) return;
                                   grup = grupDin(std::string(b));
                                   opritor = std::thread([&] { oprire.Opreste(); });
                                 },
                                 {&oprire, grupuri});
    if (opritor.joinable()) opritor.join();
    EXPECT_TRUE(r.oprit) << c.comanda;
    EXPECT_EQ(r.eroare, "oprit de utilizator") << c.comanda;
    if (grup != 0) {
      EXPECT_TRUE(grupIncheiat(grup)) << c.comanda;
    }
    EXPECT_EQ(grup == 0, c.oprireDinainte) << c.comanda;
    grupuri->OpresteToate();
  }
}

TEST(Proces, OpresteToateTrimiteSigkillCandSigtermEsteIgnorat) {
  auto grupuri = std::make_shared<GrupuriProcese>();
  const auto r =
      ruleazaProces("bash", {"-c", "echo $$; (trap '' TERM; sleep 30) & true"}, {nullptr, grupuri});
  ASSERT_EQ(r.eroare, "");
  const pid_t grup = grupDin(r.text);
  EXPECT_TRUE(grupulAreMembri(grup));
  grupuri->OpresteToate();
  EXPECT_TRUE(grupIncheiat(grup));
}

}  // namespace
