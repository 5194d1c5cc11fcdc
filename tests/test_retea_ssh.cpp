// Remote commands against a real OpenSSH sshd on a loopback port. The server, its host key and a
// throwaway account come from tests/ssh/ruleaza_teste_ssh.sh, which passes them in a file:
//   test_retea_ssh --parametri=<file>
// Without it the tests that need the server are skipped; the others run anyway.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "retea.h"
#include "util/fisier.h"
#include "util/server_model.h"
#include "util/temp.h"

namespace {

std::map<std::string, std::string> parametri;

const std::string taiat = "\n…(taiat)";

std::string param(const std::string& cheie) {
  const auto it = parametri.find(cheie);
  return it == parametri.end() ? std::string() : it->second;
}

#define CERE_SERVER()                                                                    \
  if (parametri.empty()) {                                                               \
    GTEST_SKIP() << "rulează prin tests/ssh/ruleaza_teste_ssh.sh (pornește sshd local)"; \
  }

std::string gazda() {
  return "127.0.0.1:" + param("port");
}

std::string ruleaza(const std::string& comanda, const std::string& knownHosts) {
  return RuleazaSSH(gazda(), param("utilizator"), param("parola"), comanda, knownHosts);
}

std::size_t aparitii(const std::string& text, const std::string& ce) {
  std::size_t n = 0;
  for (std::size_t p = text.find(ce); p != std::string::npos; p = text.find(ce, p + 1)) ++n;
  return n;
}

int portInchis() {
  ServerModel oprit;
  return oprit.port();
}

TEST(RuleazaSSH, AdresaPrimestePortul22SiEsecurileDeConectare) {
  DosarTemporar dosar;
  const std::string gol = dosar / "known_hosts";
  scrieTot(gol, "");
  const std::string inchis = std::to_string(portInchis());
  struct Caz {
    std::string gazda, inceput;
  } cazuri[] = {
      {"127.0.0.1", "nu mă pot conecta la 127.0.0.1:22: "},
      {"", "nu mă pot conecta la :22: "},
      {"127.0.0.1:" + inchis,
       "nu mă pot conecta la 127.0.0.1:" + inchis + ": conectarea TCP a eșuat: Connection refused"},
      {"[::1]:" + inchis, "nu mă pot conecta la [::1]:" + inchis + ": conectarea TCP a eșuat"},
      {"::1", "nu mă pot conecta la ::1: adresa \"::1\" are prea multe \":\""},
      {"127.0.0.1:ssh", "nu mă pot conecta la 127.0.0.1:ssh: portul \"ssh\" nu este valid"},
      {"127.0.0.1:", "nu mă pot conecta la 127.0.0.1:: portul \"\" nu este valid"},
  };
  for (const auto& c : cazuri) {
    const std::string text = RuleazaSSH(c.gazda, "cineva", "parola-secreta-123", "true", gol);
    EXPECT_TRUE(text.starts_with(c.inceput)) << c.gazda << " -> " << text;
    EXPECT_EQ(text.find("parola-secreta-123"), std::string::npos);
  }
}

TEST(RuleazaSSH, IesireCodDeIesireSiTaiere) {
  CERE_SERVER();
  const std::string bune = param("known_hosts");
  struct Caz {
    std::string comanda, text;
  } cazuri[] = {
      {"echo salut", "salut\n"},
      {"echo iesire; exit 3", "iesire\n\n[procesul s-a încheiat cu codul 3]"},
      {"exit 4", "\n[procesul s-a încheiat cu codul 4]"},
      {"true", "(fără ieșire)"},
      {"printf ' \\n\\t '", "(fără ieșire)"},
      {"cat", "(fără ieșire)"},  // standard input is empty, not left open
      {"printf 'ăîșț'", "ăîșț"},
      {"kill -TERM $$", "\n[procesul a fost oprit de semnalul TERM]"},
      {"head -c 40000 /dev/zero | tr '\\0' x", std::string(40000, 'x')},
      {"head -c 40001 /dev/zero | tr '\\0' x", std::string(40000, 'x') + taiat},
      {"head -c 3000000 /dev/zero | tr '\\0' y; exit 1", std::string(40000, 'y') + taiat},
      // White space past the cut still counts: text after it keeps the output.
      {"head -c 50000 /dev/zero | tr '\\0' ' '", "(fără ieșire)"},
      {"head -c 50000 /dev/zero | tr '\\0' ' '; echo x", std::string(40000, ' ') + taiat},
      // Both streams in the order they were written (the pauses let each arrive on its own).
      {"echo a; sleep 1; echo b >&2; sleep 1; echo c; sleep 1; echo d >&2", "a\nb\nc\nd\n"},
  };
  for (const auto& c : cazuri) {
    const std::string text = ruleaza(c.comanda, bune);
    EXPECT_EQ(text, c.text) << c.comanda;
    EXPECT_EQ(text.find(param("parola")), std::string::npos);
  }
}

TEST(RuleazaSSH, CheiaPotrivitaOriundeInListaSiInFormaHashuita) {
  CERE_SERVER();
  for (const auto* lista : {"known_hosts_doua", "known_hosts_hash"}) {
    EXPECT_EQ(ruleaza("echo da", param(lista)), "da\n") << lista;
  }
}

TEST(RuleazaSSH, ApeluriSimultaneIndependente) {
  CERE_SERVER();
  std::vector<std::string> rezultate(4);
  std::vector<std::thread> fire;
  for (int i = 0; i < 4; ++i) {
    fire.emplace_back([&, i] {
      rezultate[i] = ruleaza("echo " + std::to_string(i) + "; echo e" + std::to_string(i) + " >&2",
                             param("known_hosts"));
    });
  }
  for (auto& f : fire) f.join();
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_TRUE(rezultate[i] == n + "\ne" + n + "\n" || rezultate[i] == "e" + n + "\n" + n + "\n")
        << rezultate[i];
  }
}

TEST(RuleazaSSH, ParolaGresitaNuApareInText) {
  CERE_SERVER();
  const std::string gresita = "gresita-" + param("parola").substr(0, 8) + "-x";
  const std::string text =
      RuleazaSSH(gazda(), param("utilizator"), gresita, "true", param("known_hosts"));
  EXPECT_EQ(text, "nu mă pot conecta la " + gazda() + ": autentificarea cu parolă a fost respinsă");
  EXPECT_EQ(text.find(gresita), std::string::npos);
}

// An unknown or changed host key ends the connection before the password or the command is
// sent: the command's marker file never appears and the server's log shows no password attempt.
TEST(RuleazaSSH, CheieNecunoscutaSauSchimbataRefuzataInainteDeParola) {
  CERE_SERVER();
  const std::string jurnal = param("jurnal");
  const std::string cautat = "password for " + param("utilizator");
  const std::size_t inainte = aparitii(citesteTot(jurnal), cautat);
  const std::string necunoscuta = "cheia gazdei nu este în lista de gazde cunoscute ";
  const std::string schimbata = "cheia gazdei s-a schimbat: nu se potrivește cu nicio cheie din ";
  struct Caz {
    std::string knownHosts, eroare;
  } cazuri[] = {
      {param("known_hosts_gol"), necunoscuta + param("known_hosts_gol")},
      {param("known_hosts_alta_gazda"), necunoscuta + param("known_hosts_alta_gazda")},
      {param("dosar") + "/nu-exista", necunoscuta + param("dosar") + "/nu-exista"},
      {param("dosar"), necunoscuta + param("dosar")},  // a folder: unreadable as a list
      {param("known_hosts_schimbat"), schimbata + param("known_hosts_schimbat")},
      {param("known_hosts_alt_tip"), schimbata + param("known_hosts_alt_tip")},
  };
  int i = 0;
  for (const auto& c : cazuri) {
    const std::string semn = param("dosar") + "/acasa/semn" + std::to_string(i++);
    const std::string text = ruleaza("touch " + semn, c.knownHosts);
    EXPECT_EQ(text, "nu mă pot conecta la " + gazda() + ": " + c.eroare);
    EXPECT_FALSE(std::filesystem::exists(semn)) << semn;
  }
  // One accepted login afterwards: its line is the only new password line in the log.
  EXPECT_EQ(ruleaza("true", param("known_hosts")), "(fără ieșire)");
  std::size_t dupa = 0;
  for (int incercari = 0; incercari < 300; ++incercari) {
    dupa = aparitii(citesteTot(jurnal), cautat);
    if (dupa > inainte) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(dupa, inainte + 1) << citesteTot(jurnal);
  EXPECT_EQ(citesteTot(jurnal).find(param("parola")), std::string::npos);
}

TEST(RuleazaSSH, OprireaInchideSesiunea) {
  // Stopped while the remote command runs: the call ends at once and the server's process for
  // that session goes, since the connection is closed. A stop before the start connects nowhere.
  CERE_SERVER();
  const std::string semn = param("dosar") + "/acasa/sesiune";
  SemnalOprire oprire;
  auto rezultat = std::async(std::launch::async, [&] {
    return RuleazaSSH(gazda(), param("utilizator"), param("parola"),
                      "echo $PPID > " + semn + ".tmp; mv " + semn + ".tmp " + semn + "; sleep 20",
                      param("known_hosts"), &oprire);
  });
  pid_t sesiune = 0;
  for (int i = 0; i < 3000 && sesiune == 0; ++i) {
    std::ifstream f(semn);
    if (!(f >> sesiune)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(sesiune, 0);
  oprire.Opreste();
  ASSERT_EQ(rezultat.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(rezultat.get(), "oprit de utilizator");
  bool inchisa = false;
  for (int i = 0; i < 500 && !inchisa; ++i) {
    inchisa = !std::filesystem::exists("/proc/" + std::to_string(sesiune));
    if (!inchisa) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(inchisa) << "sesiunea " << sesiune;

  EXPECT_EQ(RuleazaSSH(gazda(), param("utilizator"), param("parola"), "true", param("known_hosts"),
                       &oprire),
            "oprit de utilizator");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.starts_with("--parametri=")) continue;
    std::ifstream f(arg.substr(12));
    for (std::string linie; std::getline(f, linie);) {
      const auto egal = linie.find('=');
      if (egal != std::string::npos) parametri[linie.substr(0, egal)] = linie.substr(egal + 1);
    }
    if (parametri.empty()) {
      std::fprintf(stderr, "nu pot citi %s\n", arg.c_str());
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
