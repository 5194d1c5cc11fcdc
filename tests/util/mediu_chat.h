#pragma once
// The real parts an answer runs on, for the agent's tests: a SQLite store in a temporary
// folder, the fake model server, the gate (with an expiry the test chooses), the executor and an
// HTTP client, all wired into one Agent.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chat.h"
#include "util/server_model.h"
#include "util/temp.h"

// Collects the events of an answer (safe to read from another thread).
class Evenimente {
 public:
  Emitator emitator() {
    return [this](const ev& e) {
      std::lock_guard<std::mutex> lock(mu_);
      lista_.push_back(e);
    };
  }
  std::vector<ev> lista() const {
    std::lock_guard<std::mutex> lock(mu_);
    return lista_;
  }
  // The kinds in order, e.g. "text,text,gata".
  std::string tipuri() const {
    std::string t;
    for (const auto& e : lista()) t += (t.empty() ? "" : ",") + e.Tip;
    return t;
  }
  std::vector<ev> deTip(const std::string& tip) const {
    std::vector<ev> r;
    for (const auto& e : lista())
      if (e.Tip == tip) r.push_back(e);
    return r;
  }

 private:
  mutable std::mutex mu_;
  std::vector<ev> lista_;
};

class MediuChat {
 public:
  explicit MediuChat(std::chrono::milliseconds expirare = std::chrono::seconds(600))
      : poarta(expirare) {
    auto d = DeschideStoreLa(dosar / "velkora.db");
    EXPECT_TRUE(d.eroare.ok()) << d.eroare.eroare();
    store = d.store;
    EXPECT_TRUE(store->SetSetare("server", server.adresa()).ok());
    exec = std::make_unique<Executor>(store, poarta, nullptr, grupuri);
    agent = std::make_unique<Agent>(store, poarta, *exec, client);
  }

  // Commands left running by a test end with it, as they would at the application's exit.
  ~MediuChat() { grupuri->OpresteToate(); }

  // A stored conversation with the given rules.
  Conversatie conversatie(const std::string& acces = "scriere", const std::string& mod = "auto",
                          bool gandire = true) {
    Conversatie c;
    c.ID = uuidNou();
    c.Titlu = "Conversație nouă";
    c.Model = "model-test";
    c.Mod = mod;
    c.Acces = acces;
    c.Gandire = gandire;
    c.Creata = c.Atinsa = Timp::Acum();
    EXPECT_TRUE(store->CreeazaConv(c).ok());
    return c;
  }

  void mesaj(const Conversatie& c, const std::string& rol, const std::string& text,
             const std::string& urma = "") {
    Mesaj m;
    m.ID = uuidNou();
    m.ConvID = c.ID;
    m.Rol = rol;
    m.Text = text;
    m.Unelte = urma;
    m.Creat = Timp::Acum();
    EXPECT_TRUE(store->AdaugaMesaj(m).ok());
  }

  std::vector<Mesaj> mesaje(const Conversatie& c) {
    auto r = store->Mesaje(c.ID);
    EXPECT_TRUE(r.ok()) << r.eroare();
    return r.ok() ? *r : std::vector<Mesaj>{};
  }

  // The messages of the n-th chat request the server received (0-based).
  Json mesajeTrimise(std::size_t n) {
    auto cereri = server.cereri();
    if (n >= cereri.size()) return Json::array();
    Json j = citesteJson(cereri[n]);
    return j.is_object() ? j["messages"] : Json::array();
  }

  DosarTemporar dosar;
  ServerModel server;
  Poarta poarta;
  ClientHTTP client{timeoutModel};
  std::shared_ptr<GrupuriProcese> grupuri = std::make_shared<GrupuriProcese>();
  std::shared_ptr<Store> store;
  std::unique_ptr<Executor> exec;
  std::unique_ptr<Agent> agent;
};

// The approvals of an answer, decided from outside the way the page does: on the "aprobare"
// event it looks the request up and answers it from another task.
class Decizii {
 public:
  // Each "aprobare" event takes the next decision; "folder" is what the page sends back.
  struct Decizie {
    bool ok;
    std::string folder;
    bool raspunde = true;                // false: nobody answers
    std::function<void()> inainte = {};  // runs while the user decides, before the answer
  };
  std::vector<Decizie> decizii;
  std::vector<CerereAprobare> vazute;  // the pending request found for each event

  Emitator emitator(MediuChat& m, Evenimente& e) {
    return [this, &m, &e](const ev& x) {
      e.emitator()(x);
      if (x.Tip != "aprobare") return;
      // The request is pending by the time the page hears of it.
      std::optional<CerereAprobare> gasita;
      for (auto& c : m.poarta.InAsteptare())
        if (c.ID == x.CerereID) gasita = c;
      EXPECT_TRUE(gasita.has_value());
      if (!gasita) return;
      vazute.push_back(*gasita);
      Decizie d = decizii.at(vazute.size() - 1);
      if (d.inainte) d.inainte();
      if (!d.raspunde) return;
      // Answered from another task, as the bridge does.
      std::thread([&m, id = x.CerereID, d] {
        EXPECT_TRUE(m.poarta.Raspunde(id, d.ok, d.folder));
      }).join();
    };
  }
};
