// Many threads on one store, and a second process holding the write lock.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "util/store_comun.h"

namespace {

// Started again as a child by the test below: holds a write transaction on the file named by
// the environment until its standard input closes.
const bool estePurtatorDeBlocare = [] {
  // Evaluated during static initialization, before any test runs: in a normal run the variable is
  // absent and this is false; in the child it holds the lock and exits.
  const char* cale = std::getenv("VELKORA_TEST_BLOCARE");
  if (cale == nullptr) return false;
  sqlite3* db = nullptr;
  // BEGIN IMMEDIATE takes the write lock at once, and the pending insert keeps it; exit code 2
  // means the lock was never taken.
  if (sqlite3_open(cale, &db) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO setari VALUES('blocare','da')", nullptr,
                   nullptr, nullptr) != SQLITE_OK)
    _exit(2);
  // Written only once the lock is held; the parent waits for this line before testing.
  std::fputs("blocat\n", stdout);
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  // Rolling back means the 'blocare' row is never committed, which the parent checks at the end.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // _exit skips the test framework's shutdown and static destructors.
  _exit(0);
}();

using Concurenta = StoreTest;

TEST_F(Concurenta, ScriitoriSiCititoriInAcelasiTimp) {
  constexpr int nrScriitori = 4;
  constexpr int nrMesaje = 40;
  Sursa su;
  su.ID = "s";
  su.Nume = "s";
  ASSERT_TRUE(s->AdaugaSursa(su).ok());
  std::atomic<bool> start{false};
  std::atomic<int> scriitoriActivi{nrScriitori};
  std::atomic<int> erori{0};
  std::string primaEroare;
  std::mutex mutexEroare;
  // Every error is counted, but only the one that brings the count to 1 is recorded, under the
  // mutex.
  auto noteaza = [&](const std::string& e) {
    if (++erori == 1) {
      std::lock_guard<std::mutex> l(mutexEroare);
      primaEroare = e;
    }
  };
  std::vector<std::thread> fire;
  for (int f = 0; f < nrScriitori; ++f) {
    fire.emplace_back([&, f] {
      while (!start) std::this_thread::yield();
      const std::string id = "conv" + std::to_string(f);
      Conversatie c;
      c.ID = id;
      c.Creata = c.Atinsa = Timp::Acum();
      if (auto r = s->CreeazaConv(c); !r.ok()) noteaza(r.eroare());
      for (int i = 0; i < nrMesaje; ++i) {
        Mesaj m;
        m.ID = id + "-" + std::to_string(i);
        m.ConvID = id;
        m.Rol = "user";
        m.Text = "mesaj";
        m.Creat = Timp::Acum();
        if (auto r = s->AdaugaMesaj(m); !r.ok()) noteaza(r.eroare());
        if (auto r = s->AdaugaFragment("s", id, "fragment " + m.ID); !r.ok()) noteaza(r.eroare());
        if (auto r = s->SetSetare(id, std::to_string(i)); !r.ok()) noteaza(r.eroare());
      }
      --scriitoriActivi;
    });
  }
  for (int f = 0; f < 2; ++f) {
    fire.emplace_back([&] {
      while (!start) std::this_thread::yield();
      while (scriitoriActivi > 0) {
        if (auto r = s->Conversatii(); !r.ok()) noteaza(r.eroare());
        if (auto r = s->Mesaje("conv0"); !r.ok()) noteaza(r.eroare());
        if (auto r = s->CautaFragmente("fragment conv1", 8); !r.ok()) noteaza(r.eroare());
        (void)s->NrFragmente();
        (void)s->ToateSetarile();
      }
    });
  }
  start = true;
  for (auto& f : fire) f.join();
  EXPECT_EQ(erori, 0) << primaEroare;
  auto lista = s->Conversatii();
  ASSERT_TRUE(lista.ok());
  ASSERT_EQ(lista->size(), static_cast<size_t>(nrScriitori));
  // Each of the 4 conversations must have all 40 messages, and the fragment count below is 4 × 40
  // = 160.
  for (const auto& c : *lista) EXPECT_EQ(c.NrMesaje, nrMesaje) << c.ID;
  EXPECT_EQ(s->NrFragmente(), nrScriitori * nrMesaje);
  EXPECT_EQ(s->Setare("conv3", ""), std::to_string(nrMesaje - 1));
}

TEST_F(Concurenta, AltProcesTineBlocareaDeScriere) {
  ASSERT_TRUE(s->SetSetare("inainte", "1").ok());
  // spreCopil carries the parent's writes to the child's standard input; dinCopil brings the
  // child's output back.
  int spreCopil[2], dinCopil[2];
  ASSERT_EQ(pipe(spreCopil), 0);
  ASSERT_EQ(pipe(dinCopil), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(spreCopil[0], 0);
    dup2(dinCopil[1], 1);
    close(spreCopil[1]);
    close(dinCopil[0]);
    setenv("VELKORA_TEST_BLOCARE", cale.c_str(), 1);
    // Runs this same test binary again; the environment variable makes its static initializer hold
    // the lock and exit before any test.
    execl("/proc/self/exe", "purtator-blocare", static_cast<char*>(nullptr));
    _exit(3);
  }
  // The parent drops the ends it does not use, so closing spreCopil[1] later is what gives the
  // child end-of-file.
  close(spreCopil[0]);
  close(dinCopil[1]);
  char buf[16] = {};
  // The buffer keeps its last byte zero, so the comparison below sees a terminated string.
  ASSERT_GT(read(dinCopil[0], buf, sizeof buf - 1), 0);
  ASSERT_STREQ(buf, "blocat\n");

  // The writer waits out the busy time-out (a lower bound only), then gets SQLite's error.
  auto inceput = std::chrono::steady_clock::now();
  EXPECT_EQ(s->SetSetare("dupa", "1").eroare(), "database is locked");
  EXPECT_GE(std::chrono::steady_clock::now() - inceput, std::chrono::milliseconds(4500));
  // Readers are not blocked by the other process's write.
  EXPECT_EQ(s->Setare("inainte", ""), "1");
  EXPECT_TRUE(s->Conversatii().ok());

  // Closing the pipe ends the child's read loop, so it rolls back and releases the lock.
  close(spreCopil[1]);
  int stare = 0;
  ASSERT_EQ(waitpid(pid, &stare, 0), pid);
  EXPECT_TRUE(WIFEXITED(stare) && WEXITSTATUS(stare) == 0);
  close(dinCopil[0]);
  EXPECT_TRUE(s->SetSetare("dupa", "1").ok());
  EXPECT_EQ(s->Setare("blocare", "nu"), "nu");
}

}  // namespace
