#pragma once
// An App started on a temporary home with the fake model server as its model server, and the
// shell it talks to recording what the core asks of it: the fixture of the bridge's tests.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app.h"
#include "platforma/invelis.h"
#include "util/mediu.h"
#include "util/server_model.h"

// Generous: a loaded 2-core machine, where a tool server may be a node program starting up.
inline constexpr std::chrono::seconds kAsteptareApp{90};

// The shell as the bridge sees it, recording events, dialog titles and opened addresses.
class InvelisInregistrat : public Invelis {
 public:
  void Emite(const std::string& nume, const std::string& date) override {
    std::lock_guard l(mu_);
    evenimente_.emplace_back(nume, citesteJson(date));
    cv_.notify_all();
  }
  Rezultat<std::string> AlegeFisier(const std::string& titlu) override {
    std::lock_guard l(mu_);
    titluri_.push_back(titlu);
    return alegere_;
  }
  Rezultat<std::string> AlegeFolder(const std::string& titlu) override {
    return AlegeFisier(titlu);
  }
  void DeschideURL(const std::string& url) override {
    std::lock_guard l(mu_);
    url_.push_back(url);
  }
  // Only Pornire calls it, on the test's own thread.
  [[noreturn]] void Fatal(const std::string& mesaj) override { throw std::runtime_error(mesaj); }

  // Waits until `cate` events named `nume` have arrived; all of them in order.
  std::vector<Json> asteapta(const std::string& nume, std::size_t cate) {
    std::unique_lock l(mu_);
    cv_.wait_for(l, kAsteptareApp, [&] { return numara(nume) >= cate; });
    return ale(nume);
  }
  // Every event of one conversation up to and including its closing event.
  std::vector<Json> raspuns(const std::string& convId) {
    std::unique_lock l(mu_);
    cv_.wait_for(l, kAsteptareApp, [&] { return inchisFaraLacat(convId); });
    return ale("velkora:" + convId);
  }
  // True once the conversation's closing event has arrived.
  bool inchis(const std::string& convId) {
    std::lock_guard l(mu_);
    return inchisFaraLacat(convId);
  }
  std::size_t cate(const std::string& nume) {
    std::lock_guard l(mu_);
    return numara(nume);
  }
  std::vector<std::string> titluri() {
    std::lock_guard l(mu_);
    return titluri_;
  }
  std::vector<std::string> url() {
    std::lock_guard l(mu_);
    return url_;
  }
  Rezultat<std::string> alegere_ = std::string("");  // what the dialogs return

 private:
  // The helpers below run with mu_ held.
  std::size_t numara(const std::string& nume) const {
    std::size_t n = 0;
    for (const auto& e : evenimente_) n += e.first == nume;
    return n;
  }
  std::vector<Json> ale(const std::string& nume) const {
    std::vector<Json> r;
    for (const auto& [n, d] : evenimente_)
      if (n == nume) r.push_back(d);
    return r;
  }
  bool inchisFaraLacat(const std::string& convId) const {
    const std::string canal = "velkora:" + convId;
    for (const auto& [n, d] : evenimente_)
      if (n == canal && d.value("tip", "") == "inchis") return true;
    return false;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, Json>> evenimente_;
  std::vector<std::string> titluri_, url_;
};

class AppPornit : public ::testing::Test {
 protected:
  void SetUp() override {
    porneste();
    ok("SalveazaSetari", Json::array({{{"server", server.adresa()}}}));
  }
  void TearDown() override {
    if (app) app->Oprire();
  }

  // A new App and shell on the same home (the one before is not stopped here).
  void porneste() {
    app = std::make_unique<App>();
    invelis = std::make_shared<InvelisInregistrat>();
    app->Pornire(invelis);
  }

  Json ok(const std::string& op, const Json& args = Json::array()) {
    auto r = app->Apeleaza(op, args);
    EXPECT_EQ(r.fel, FelRaspuns::Ok) << op << ": " << r.eroare;
    return r.rezultat;
  }

  // The events of one message, checked for the closing rule: exactly one {"tip":"inchis"}, last,
  // right after exactly one "gata" or "eroare".
  std::vector<Json> trimite(const std::string& id, const std::string& text) {
    EXPECT_TRUE(ok("Trimite", {id, text}).is_null());
    auto ev = invelis->raspuns(id);
    EXPECT_GE(ev.size(), 2u);
    if (ev.size() < 2) return ev;
    EXPECT_EQ(jsonText(ev.back()), R"({"tip":"inchis"})");
    int inchise = 0, finaluri = 0;
    for (const auto& e : ev) {
      inchise += e["tip"] == "inchis";
      finaluri += e["tip"] == "gata" || e["tip"] == "eroare";
    }
    EXPECT_EQ(inchise, 1);
    EXPECT_EQ(finaluri, 1);
    return ev;
  }

  AcasaTemporara acasa;
  ServerModel server;
  std::shared_ptr<InvelisInregistrat> invelis;
  std::unique_ptr<App> app;
};
