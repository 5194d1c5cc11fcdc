// velkora-web as a black box over real HTTP: the address line, the token, the status codes,
// the Host check, the event stream and a clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platforma/text.h"
#include "store.h"
#include "util/program.h"
#include "util/server_model.h"
#include "util/temp.h"

namespace {

using namespace std::chrono_literals;

// One run of velkora-web with its own HOME; stderr goes to a file inside that HOME.
class ProcesWeb : public ProgramPornit {
 public:
  ProcesWeb(const std::string& acasa, const std::string& config)
      : ProgramPornit(VELKORA_WEB, {},
                      {"HOME=" + acasa, "XDG_CONFIG_HOME=" + config, "PATH=/usr/bin:/bin"},
                      acasa + "/stderr.txt"),
        adresa_(linie()) {}
  const std::string& adresa() const { return adresa_; }

 private:
  std::string adresa_;
};

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proces = std::make_unique<ProcesWeb>(acasa.cale().string(), acasa / ".config");
    std::smatch m;
    static const std::regex forma(R"(^http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)$)");
    ASSERT_TRUE(std::regex_match(proces->adresa(), m, forma)) << proces->adresa();
    port = std::stoi(m[1]);
    token = m[2];
    ASSERT_GE(token.size() * 4, 128u);
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_read_timeout(120, 0);
    ASSERT_EQ(apel("SalveazaSetari", Json::array({{{"server", server.adresa()}}})).first, 200);
  }

  // POST /api/<op> with the right token; the status and the body read as JSON.
  std::pair<int, Json> apel(const std::string& op, const Json& args, const std::string& corp = "") {
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    auto r = client->Post(("/api/" + op).c_str(), h, corp.empty() ? jsonText(args) : corp,
                          "application/json");
    if (!r) return {0, nullptr};
    return {r->status, citesteJson(r->body)};
  }

  DosarTemporar acasa;
  ServerModel server;
  std::unique_ptr<ProcesWeb> proces;
  std::unique_ptr<httplib::Client> client;
  int port = 0;
  std::string token;
};

// Reads an event stream on a thread of its own.
class CititorEvenimente {
 public:
  CititorEvenimente(int port, const std::string& token) : client_("127.0.0.1", port) {
    client_.set_read_timeout(120, 0);
    fir_ = std::thread([this, token] {
      client_.Get(("/api/evenimente?token=" + token).c_str(), [&](const char* d, size_t n) {
        std::lock_guard l(mu_);
        text_.append(d, n);
        cv_.notify_all();
        return !gata_;
      });
    });
  }
  ~CititorEvenimente() {
    {
      std::lock_guard l(mu_);
      gata_ = true;
    }
    client_.stop();
    fir_.join();
  }
  // Waits until the stream holds `fragment`; the whole text read so far.
  std::string asteapta(const std::string& fragment) {
    std::unique_lock l(mu_);
    cv_.wait_for(l, 60s, [&] { return text_.find(fragment) != std::string::npos; });
    return text_;
  }

 private:
  httplib::Client client_;
  std::thread fir_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::string text_;
  bool gata_ = false;
};

// The events of a stream's text as (name, data) pairs, in order.
std::vector<std::pair<std::string, Json>> evenimente(const std::string& text) {
  std::vector<std::pair<std::string, Json>> r;
  std::size_t p = 0;
  while (true) {
    auto sf = text.find("\n\n", p);
    if (sf == std::string::npos) break;
    std::string bloc = text.substr(p, sf - p);
    p = sf + 2;
    if (bloc.rfind("event: ", 0) != 0) continue;
    auto nl = bloc.find('\n');
    std::string nume = bloc.substr(7, nl - 7);
    std::string date = bloc.substr(nl + 1);
    EXPECT_EQ(date.rfind("data: ", 0), 0u) << bloc;
    r.emplace_back(nume, citesteJson(date.substr(6)));
  }
  return r;
}

TEST_F(WebTest, CoduriDeStare) {
  struct Caz {
    const char* descriere;
    std::string metoda, cale;
    httplib::Headers antete;
    std::string corp;
    int status;
  };
  const std::string bun = "Bearer " + token;
  const std::string gazda = "127.0.0.1:" + std::to_string(port);
  std::vector<Caz> cazuri{
      {"fără token", "POST", "/api/Conversatii", {}, "[]", 401},
      {"token greșit",
       "POST",
       "/api/Conversatii",
       {{"Authorization", "Bearer x" + token}},
       "[]",
       401},
      {"token fără Bearer", "POST", "/api/Conversatii", {{"Authorization", token}}, "[]", 401},
      {"operație necunoscută", "POST", "/api/NuExista", {{"Authorization", bun}}, "[]", 404},
      {"corp care nu e JSON", "POST", "/api/Conversatii", {{"Authorization", bun}}, "[", 400},
      {"corp care nu e listă", "POST", "/api/Mesaje", {{"Authorization", bun}}, R"({"id":1})", 400},
      {"număr greșit", "POST", "/api/Mesaje", {{"Authorization", bun}}, "[]", 400},
      {"tip greșit", "POST", "/api/ComutaSursa", {{"Authorization", bun}}, R"(["a","da"])", 400},
      {"eroarea operației",
       "POST",
       "/api/ComutaGandirea",
       {{"Authorization", bun}},
       R"(["nu-exista",true])",
       422},
      {"dialog în browser", "POST", "/api/AlegeFisier", {{"Authorization", bun}}, "[]", 422},
      {"reușită", "POST", "/api/Conversatii", {{"Authorization", bun}}, "[]", 200},
      {"pregătit", "POST", "/api/__gata", {{"Authorization", bun}}, "[]", 200},
      {"gazdă străină",
       "POST",
       "/api/Conversatii",
       {{"Authorization", bun}, {"Host", "evil.example:" + std::to_string(port)}},
       "[]",
       403},
      {"gazdă fără port", "GET", "/", {{"Host", "127.0.0.1"}}, "", 403},
      {"localhost", "GET", "/", {{"Host", "localhost:" + std::to_string(port)}}, "", 200},
      {"evenimente fără token", "GET", "/api/evenimente", {}, "", 401},
      {"evenimente cu token greșit", "GET", "/api/evenimente?token=" + token + "0", {}, "", 401},
      {"pagina", "GET", "/", {}, "", 200},
      {"fișier lipsă", "GET", "/nu-exista.js", {}, "", 404},
      {"operație prin GET", "GET", "/api/Conversatii", {}, "", 404},
  };
  for (const auto& c : cazuri) {
    httplib::Result r = c.metoda == "GET"
                            ? client->Get(c.cale.c_str(), c.antete)
                            : client->Post(c.cale.c_str(), c.antete, c.corp, "application/json");
    ASSERT_TRUE(r) << c.descriere;
    EXPECT_EQ(r->status, c.status) << c.descriere << ": " << r->body;
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin")) << c.descriere;
    if (c.status >= 400 && c.status != 404) {
      auto j = citesteJson(r->body);
      EXPECT_TRUE(j.is_object() && j["eroare"].is_string() && j["eroare"] != "")
          << c.descriere << ": " << r->body;
    }
  }
  auto [s, corp] = apel("AlegeFolder", Json::array());
  EXPECT_EQ(s, 422);
  EXPECT_NE(corp["eroare"].get<std::string>().find("scrie calea"), std::string::npos);
  EXPECT_EQ(apel("StergeConversatie", {"nu-exista"}), (std::pair<int, Json>{200, nullptr}));
}

TEST_F(WebTest, PaginaVineDinMemorieCuTipurileEiSiPoliticaDeSecuritate) {
  auto r = client->Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  auto csp = r->get_header_value("Content-Security-Policy");
  EXPECT_NE(csp.find("default-src 'self'"), std::string::npos);
  EXPECT_NE(r->body.find("id=\"app\""), std::string::npos);
  // Every script and style sheet the page names is served with its own type.
  static const std::regex resursa(R"re((?:src|href)="\.?(/?assets/[^"]+\.(js|css))")re");
  int gasite = 0;
  for (std::sregex_iterator it(r->body.begin(), r->body.end(), resursa), sf; it != sf; ++it) {
    std::string cale = (*it)[1];
    if (cale[0] != '/') cale = "/" + cale;
    auto f = client->Get(cale.c_str());
    ASSERT_TRUE(f) << cale;
    EXPECT_EQ(f->status, 200) << cale;
    EXPECT_EQ(f->get_header_value("Content-Type"),
              (*it)[2] == "js" ? "text/javascript; charset=utf-8" : "text/css; charset=utf-8");
    ++gasite;
  }
  EXPECT_GE(gasite, 1);
}

TEST_F(WebTest, UnTrimiteDaEvenimenteleAgentuluiSiUnSinguraInchidere) {
  CititorEvenimente flux(port, token);
  flux.asteapta(": conectat");
  server.adauga(raspunsText({"Salut", " din", " model"}));
  auto [s, c] = apel("ConversatieNoua", Json::array());
  ASSERT_EQ(s, 200);
  const std::string id = c["id"];
  ASSERT_EQ(apel("Trimite", {id, "bună"}), (std::pair<int, Json>{200, nullptr}));
  auto text = flux.asteapta(R"({"tip":"inchis"})");
  // An indexing run announces itself on the same stream afterwards.
  ASSERT_EQ(apel("AdaugaSursa", {"", "", "/nu/exista", "", ""}).first, 200);
  text = flux.asteapta("event: velkora:surse");

  auto ev = evenimente(text);
  std::vector<std::string> tipuri;
  std::string raspuns;
  for (const auto& [nume, date] : ev) {
    if (nume == "velkora:surse") {
      EXPECT_TRUE(date.is_null());
      continue;
    }
    EXPECT_EQ(nume, "velkora:" + id);
    tipuri.push_back(date["tip"]);
    if (date["tip"] == "text") raspuns += date["text"].get<std::string>();
  }
  EXPECT_EQ(raspuns, "Salut din model");
  ASSERT_GE(tipuri.size(), 2u);
  EXPECT_EQ(tipuri.back(), "inchis");
  EXPECT_EQ(tipuri[tipuri.size() - 2], "gata");
  EXPECT_EQ(std::count(tipuri.begin(), tipuri.end(), "inchis"), 1);
  EXPECT_EQ(ev.back().first, "velkora:surse");
}

TEST_F(WebTest, SigtermIncheieCuZeroSiLasaBazaIntreaga) {
  auto [s, c] = apel("ConversatieNoua", Json::array());
  ASSERT_EQ(s, 200);
  CititorEvenimente flux(port, token);  // an open stream must not hold the stop back
  flux.asteapta(": conectat");
  EXPECT_EQ(proces->opreste(SIGTERM), 0) << proces->erori();
  EXPECT_EQ(proces->erori(), "");

  auto db = DeschideStoreLa(acasa / ".config/velkora/velkora.db");
  ASSERT_TRUE(db.store && db.eroare.ok()) << db.eroare.eroare();
  auto conv = db.store->Conversatii();
  ASSERT_TRUE(conv.ok()) << conv.eroare();
  ASSERT_EQ(conv->size(), 1u);
  EXPECT_EQ((*conv)[0].ID, c["id"]);
  EXPECT_EQ(db.store->Setare("server", ""), server.adresa());
}

TEST(WebPornire, SigintOpresteSiElCuZero) {
  DosarTemporar acasa;
  ProcesWeb p(acasa.cale().string(), acasa / ".config");
  ASSERT_FALSE(p.adresa().empty());
  EXPECT_EQ(p.opreste(SIGINT), 0) << p.erori();
}

TEST(WebPornire, BazaDeDateDeNedeschisIncheieCuUnu) {
  DosarTemporar acasa;
  std::ofstream(acasa / "config") << "un fișier, nu un dosar";
  ProcesWeb p(acasa.cale().string(), acasa / "config");
  EXPECT_EQ(p.asteapta(), 1);
  static const std::regex forma(
      R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d nu pot deschide baza de date: .+\n$)");
  EXPECT_TRUE(std::regex_match(p.erori(), forma)) << p.erori();
}

}  // namespace
