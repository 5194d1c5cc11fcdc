// velkora-web as a black box over real HTTP: the address line, the token, the status codes,
// the Host check, refusals decided from the request head, the bound on connections, the event
// stream with its ids and replay, and a clean stop on SIGTERM.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platforma/proces.h"
#include "platforma/text.h"
#include "store.h"
#include "util/fisier.h"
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
  CititorEvenimente(int port, const std::string& token, httplib::Headers antete = {})
      : client_("127.0.0.1", port) {
    client_.set_read_timeout(120, 0);
    fir_ = std::thread([this, token, antete] {
      client_.Get(("/api/evenimente?token=" + token).c_str(), antete, [&](const char* d, size_t n) {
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

// One event of a stream.
struct Eveniment {
  uint64_t id = 0;
  std::string nume;
  Json date;
  bool operator==(const Eveniment&) const = default;
};

// The events of a stream's text, in order; blocks without an event name (comments) are skipped.
std::vector<Eveniment> evenimente(const std::string& text) {
  std::vector<Eveniment> r;
  std::size_t p = 0;
  while (true) {
    auto sf = text.find("\n\n", p);
    if (sf == std::string::npos) break;
    std::string bloc = text.substr(p, sf - p);
    p = sf + 2;
    std::map<std::string, std::string> campuri;
    std::size_t q = 0;
    while (q <= bloc.size()) {
      auto nl = std::min(bloc.find('\n', q), bloc.size());
      std::string linie = bloc.substr(q, nl - q);
      q = nl + 1;
      auto dp = linie.find(": ");
      if (dp != std::string::npos && dp > 0) campuri[linie.substr(0, dp)] = linie.substr(dp + 2);
    }
    if (!campuri.count("event")) continue;
    EXPECT_TRUE(campuri.count("id") && campuri.count("data")) << bloc;
    r.push_back({std::stoull(campuri["id"]), campuri["event"], citesteJson(campuri["data"])});
  }
  return r;
}

// The same events without the indexing progress reports, which an indexing run sends before its
// closing "velkora:surse" and whose number depends on timing.
std::vector<Eveniment> faraProgres(std::vector<Eveniment> ev) {
  std::erase_if(ev, [](const Eveniment& e) { return e.nume == "velkora:indexare"; });
  return ev;
}

// A raw connection to the server: sends bytes exactly as given and reads what comes back.
class Conexiune {
 public:
  explicit Conexiune(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    conectat_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    timeval t{4, 0};  // longer than any answer decided from the head needs
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~Conexiune() { close(fd_); }
  bool conectata() const { return conectat_; }
  // Sends everything it can; false when the server stopped taking bytes.
  bool trimite(std::string_view date) {
    while (!date.empty()) {
      ssize_t n = send(fd_, date.data(), date.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      date.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads until the server closes the connection (inchisa) or 4 s pass without a byte.
  std::string citeste() {
    std::string r;
    char buf[4096];
    while (true) {
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n == 0) inchisa = true;
      if (n <= 0) return r;
      r.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Reads for at most `ms` milliseconds; true once what came so far holds `fragment`.
  bool primeste(const std::string& fragment, int ms) {
    auto sfarsit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (primit_.find(fragment) == std::string::npos) {
      auto ramas = std::chrono::duration_cast<std::chrono::milliseconds>(
                       sfarsit - std::chrono::steady_clock::now())
                       .count();
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::max<int64_t>(ramas, 0))) <= 0) {
        if (ramas <= 0) return false;
        continue;
      }
      char buf[4096];
      ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) return false;
      primit_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  bool inchisa = false;

 private:
  std::string primit_;
  int fd_ = -1;
  bool conectat_ = false;
};

// The number of threads of a process.
int fireProces(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string linie;
  while (std::getline(f, linie))
    if (linie.rfind("Threads:", 0) == 0) return std::stoi(linie.substr(8));
  return -1;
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
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << c.descriere;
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

// A refusal that the head alone decides comes at once, without waiting for a body that may be
// huge or never come, and the server then closes the connection instead of reading the body as
// the next request.
TEST_F(WebTest, CapulCereriiDecideInainteDeCorp) {
  struct Caz {
    const char* descriere;
    std::string cerere;
    int status;
  };
  const std::string gazda = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string bun = "Authorization: Bearer " + token + "\r\n";
  const std::string mare = "Content-Length: 104857600\r\n";
  std::vector<Caz> cazuri{
      {"fără token, 100 MB anunțați", "POST /api/Conversatii HTTP/1.1\r\n" + gazda + mare + "\r\n",
       401},
      {"token greșit, 100 MB anunțați",
       "POST /api/Trimite HTTP/1.1\r\n" + gazda + "Authorization: Bearer " + token + "0\r\n" +
           mare + "\r\n",
       401},
      {"gazdă străină, 100 MB anunțați",
       "POST /api/Conversatii HTTP/1.1\r\nHost: evil.example\r\n" + bun + mare + "\r\n", 403},
      {"fără token, așteaptă 100 Continue",
       "POST /api/Conversatii HTTP/1.1\r\n" + gazda + mare + "Expect: 100-continue\r\n\r\n", 401},
      {"cu token, 16 MiB + 1, așteaptă 100 Continue",
       "POST /api/Trimite HTTP/1.1\r\n" + gazda + bun +
           "Content-Length: 16777217\r\nExpect: 100-continue\r\n\r\n",
       413},
      {"cu token, 16 MiB + 1 anunțați",
       "POST /api/Trimite HTTP/1.1\r\n" + gazda + bun + "Content-Length: 16777217\r\n\r\n", 413},
      {"cu token, lungime de necitit",
       "POST /api/Trimite HTTP/1.1\r\n" + gazda + bun + "Content-Length: 1e9\r\n\r\n", 413},
      {"cu token, fără lungime", "POST /api/Conversatii HTTP/1.1\r\n" + gazda + bun + "\r\n", 411},
      {"corp în afara operațiilor", "POST / HTTP/1.1\r\n" + gazda + bun + mare + "\r\n", 404},
      {"altă metodă", "PUT /api/Conversatii HTTP/1.1\r\n" + gazda + bun + mare + "\r\n", 404},
      {"GET cu corp", "GET / HTTP/1.1\r\n" + gazda + mare + "\r\n", 400},
      {"evenimente fără token, cu corp", "GET /api/evenimente HTTP/1.1\r\n" + gazda + mare + "\r\n",
       401},
  };
  for (const auto& c : cazuri) {
    Conexiune con(port);
    ASSERT_TRUE(con.conectata()) << c.descriere;
    ASSERT_TRUE(con.trimite(c.cerere)) << c.descriere;
    std::string raspuns = con.citeste();
    EXPECT_EQ(raspuns.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u)
        << c.descriere << ": " << raspuns.substr(0, 200);
    EXPECT_NE(raspuns.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos)
        << c.descriere;
    auto corp = raspuns.find("\r\n\r\n");
    ASSERT_NE(corp, std::string::npos) << c.descriere;
    auto j = citesteJson(std::string_view(raspuns).substr(corp + 4));
    EXPECT_TRUE(j.is_object() && j["eroare"].is_string()) << c.descriere << ": " << raspuns;
    EXPECT_TRUE(con.inchisa) << c.descriere << ": the server waits for a body it will not read";
  }
  // The server still answers afterwards.
  EXPECT_EQ(apel("Conversatii", Json::array()).first, 200);
}

// A body that announces no size (chunked) is read only up to the limit.
TEST_F(WebTest, CorpFragmentatPesteLimitaPrimeste413) {
  struct Caz {
    const char* descriere;
    std::size_t octeti;
    int status;
  };
  std::vector<Caz> cazuri{
      {"sub limită: ajunge la operație", 1u << 20, 400},  // not a JSON array: the operation's 400
      {"cu un octet peste limită", (16u << 20) + 1, 413},
      {"mult peste limită", 40u << 20, 413},
  };
  for (const auto& c : cazuri) {
    Conexiune con(port);
    ASSERT_TRUE(con.conectata());
    con.trimite("POST /api/Conversatii HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                "\r\nAuthorization: Bearer " + token + "\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string bucata(1u << 20, 'a');
    std::size_t trimis = 0;
    bool merge = true;
    while (merge && trimis < c.octeti) {
      std::size_t n = std::min(bucata.size(), c.octeti - trimis);
      char cap[32];
      std::snprintf(cap, sizeof cap, "%zx\r\n", n);
      merge = con.trimite(cap) && con.trimite(std::string_view(bucata).substr(0, n)) &&
              con.trimite("\r\n");
      trimis += n;
    }
    if (merge) con.trimite("0\r\n\r\n");
    std::string raspuns = con.citeste();
    EXPECT_EQ(raspuns.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u)
        << c.descriere << ": " << raspuns.substr(0, 200);
  }
}

// Connections served at once are bounded: with every slot held by an event stream, further
// streams wait in line instead of taking a thread each.
TEST_F(WebTest, ConexiuniServiteDeodataSuntLimitate) {
  const int inainte = fireProces(proces->pid());
  ASSERT_GT(inainte, 0);
  const std::string cerere = "GET /api/evenimente?token=" + token +
                             " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  std::vector<std::unique_ptr<Conexiune>> fluxuri;
  for (int i = 0; i < 72; ++i) {
    fluxuri.push_back(std::make_unique<Conexiune>(port));
    ASSERT_TRUE(fluxuri.back()->conectata() && fluxuri.back()->trimite(cerere)) << i;
  }
  // Served streams answer at once; the server accepts connections a few at a time, in any
  // order. Once 64 are served, the others stay waiting.
  auto numara = [&](int ms) {
    int n = 0;
    for (auto& f : fluxuri)
      if (f->primeste(": conectat", ms)) ++n;
    return n;
  };
  int servite = 0;
  for (int i = 0; i < 200 && servite < 64; ++i) servite = numara(1);
  std::this_thread::sleep_for(300ms);
  servite = numara(1);
  EXPECT_EQ(servite, 64);
  EXPECT_LE(fireProces(proces->pid()), inainte + 64);
}

TEST_F(WebTest, PaginaVineDinMemorieCuTipurileEiSiPoliticaDeSecuritate) {
  auto r = client->Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  auto csp = r->get_header_value("Content-Security-Policy");
  EXPECT_NE(csp.find("default-src 'self'"), std::string::npos);
  EXPECT_NE(r->body.find("id=\"app\""), std::string::npos);
  // The page carries the same policy itself, for a copy opened without the header.
  static const std::regex meta(
      R"re(<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]+)")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r->body, m, meta)) << r->body;
  EXPECT_EQ(m[1].str() + "; frame-ancestors 'none'", csp);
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
  for (std::size_t i = 0; i < ev.size(); ++i) EXPECT_EQ(ev[i].id, i + 1) << "ids increase by one";
  ev = faraProgres(std::move(ev));
  for (const auto& [nr, nume, date] : ev) {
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
  EXPECT_EQ(ev.back().nume, "velkora:surse");
}

// A stream that breaks and comes back with Last-Event-ID gets exactly what it missed: every
// event after the last one it saw, in order, once, and then the live ones.
TEST_F(WebTest, FluxulRevenitPrimesteExactEvenimentelePierdute) {
  auto [s, c] = apel("ConversatieNoua", Json::array());
  ASSERT_EQ(s, 200);
  const std::string id = c["id"];
  const std::string canal = "velkora:" + id;
  std::vector<Eveniment> primul;
  {
    CititorEvenimente flux(port, token);
    flux.asteapta(": conectat");
    server.adauga(raspunsText({"Unu", " doi"}));
    ASSERT_EQ(apel("Trimite", {id, "prima"}).first, 200);
    primul = evenimente(flux.asteapta(R"({"tip":"inchis"})"));
  }
  ASSERT_FALSE(primul.empty());
  ASSERT_EQ(primul.back().date["tip"], "inchis");
  const uint64_t vazut = primul.back().id;

  // The same answer again while no stream is connected.
  server.adauga(raspunsText({"Unu", " doi"}));
  ASSERT_EQ(apel("Trimite", {id, "a doua"}).first, 200);
  for (int i = 0; i < 600; ++i) {
    auto [sm, m] = apel("Mesaje", {id});
    if (sm == 200 && m.size() >= 4 && m.back()["rol"] == "assistant") break;
    std::this_thread::sleep_for(50ms);
  }

  CititorEvenimente revenit(port, token, {{"Last-Event-ID", std::to_string(vazut)}});
  auto doi = evenimente(revenit.asteapta(R"({"tip":"inchis"})"));
  ASSERT_EQ(doi.size(), primul.size());
  for (std::size_t i = 0; i < doi.size(); ++i) {
    EXPECT_EQ(doi[i].id, vazut + 1 + i);
    EXPECT_EQ(doi[i].nume, canal);
    EXPECT_EQ(doi[i].date, primul[i].date) << i;
  }
  // Live events follow on the same stream.
  ASSERT_EQ(apel("AdaugaSursa", {"", "", "/nu/exista", "", ""}).first, 200);
  auto apoi = faraProgres(evenimente(revenit.asteapta("event: velkora:surse")));
  ASSERT_EQ(apoi.size(), doi.size() + 1);
  EXPECT_EQ(apoi.back().nume, "velkora:surse");
  EXPECT_GT(apoi.back().id, doi.back().id);
}

// Events emitted before any stream connects wait for the first one; a second stream that
// connects beside it gets only what comes next.
TEST_F(WebTest, EvenimenteleFaraFluxAsteaptaPrimulFlux) {
  auto [s, c] = apel("ConversatieNoua", Json::array());
  ASSERT_EQ(s, 200);
  const std::string id = c["id"];
  server.adauga(raspunsText({"fără", " nimeni"}));
  ASSERT_EQ(apel("Trimite", {id, "bună"}).first, 200);

  CititorEvenimente flux(port, token);
  auto ev = evenimente(flux.asteapta(R"({"tip":"inchis"})"));
  std::string text;
  for (const auto& e : ev)
    if (e.date.is_object() && e.date["tip"] == "text") text += e.date["text"].get<std::string>();
  EXPECT_EQ(text, "fără nimeni");

  CititorEvenimente alt(port, token);
  alt.asteapta(": conectat");
  ASSERT_EQ(apel("AdaugaSursa", {"", "", "/nu/exista", "", ""}).first, 200);
  auto ale = faraProgres(evenimente(alt.asteapta("event: velkora:surse")));
  ASSERT_EQ(ale.size(), 1u);
  EXPECT_EQ(ale[0].id, evenimente(flux.asteapta("event: velkora:surse")).back().id);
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

TEST_F(WebTest, SigtermOpresteRaspunsulSiComandaLui) {
  // The exit stops a running answer the way OpresteRaspuns does: the command's whole group goes
  // (its background job too) and the stop is stored as the call's result.
  auto [s, c] = apel("ConversatieNoua", Json::array());
  ASSERT_EQ(s, 200);
  const std::string id = c["id"];
  ASSERT_EQ(apel("SchimbaConversatie", {id, "", "", "auto", "scriere"}).first, 200);
  EXPECT_EQ(apel("OpresteRaspuns", {id}), (std::pair<int, Json>{200, false}));
  const std::string fisierGrup = acasa / "grup";
  server.adauga(raspunsApeluri(
      {{"ruleaza",
        jsonText(Json{{"comanda", "echo $$ > " + fisierGrup + "; sleep 300 & sleep 300"}}), ""}}));
  ASSERT_EQ(apel("Trimite", {id, "așteaptă"}).first, 200);
  pid_t grup = 0;
  for (int i = 0; i < 3000 && grup == 0; ++i) {
    std::ifstream f(fisierGrup);
    if (!(f >> grup)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GT(grup, 0);
  EXPECT_EQ(proces->opreste(SIGTERM), 0) << proces->erori();
  const auto termen = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (grupulAreMembri(grup) && std::chrono::steady_clock::now() < termen)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(grupulAreMembri(grup));

  auto db = DeschideStoreLa(acasa / ".config/velkora/velkora.db");
  ASSERT_TRUE(db.store && db.eroare.ok()) << db.eroare.eroare();
  auto mesaje = db.store->Mesaje(id);
  ASSERT_TRUE(mesaje.ok()) << mesaje.eroare();
  ASSERT_EQ(mesaje->size(), 3u);
  EXPECT_EQ((*mesaje)[2].Rol, "tool");
  EXPECT_EQ((*mesaje)[2].Text, "oprit de utilizator");
}

TEST(WebPornire, SigintOpresteSiElCuZero) {
  DosarTemporar acasa;
  ProcesWeb p(acasa.cale().string(), acasa / ".config");
  ASSERT_FALSE(p.adresa().empty());
  EXPECT_EQ(p.opreste(SIGINT), 0) << p.erori();
}

TEST(WebPornire, BazaDeDateDeNedeschisIncheieCuUnu) {
  DosarTemporar acasa;
  scrieTot(acasa / "config", "un fișier, nu un dosar");
  ProcesWeb p(acasa.cale().string(), acasa / "config");
  EXPECT_EQ(p.asteapta(), 1);
  static const std::regex forma(
      R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d nu pot deschide baza de date: .+\n$)");
  EXPECT_TRUE(std::regex_match(p.erori(), forma)) << p.erori();
}

}  // namespace
