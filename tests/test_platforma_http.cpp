// The HTTP client against a real local server: lines, limits, redirects, gzip and failures.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platforma/http.h"
#include "util/server_model.h"

namespace {

using namespace std::chrono_literals;

// Gathers what ClientHTTP::Linii hands back: the status seen by the status callback, how many
// times that callback ran, and every line in order. The status starts at -1, so a test can tell
// the callback never ran.
struct Linii {
  long status = -1;
  int apeluriStatus = 0;
  std::vector<std::string> linii;
};

// Builds a request with only the URL set and streams it through ClientHTTP::Linii. The status
// callback always returns true so reading goes on. The line callback returns false once oprireDupa
// lines are stored. With 2 it stores "doi", sees 2 < 2 is false and asks to stop. The default
// SIZE_MAX never stops early.
Rezultat<long> citesteLinii(const ClientHTTP& client, const std::string& url, Linii& l,
                            std::size_t oprireDupa = SIZE_MAX) {
  CerereHTTP c;
  c.url = url;
  return client.Linii(
      c,
      [&](long s) {
        l.status = s;
        ++l.apeluriStatus;
        return true;
      },
      [&](std::string_view linie) {
        l.linii.emplace_back(linie);
        return l.linii.size() < oprireDupa;
      });
}

TEST(ClientHTTP, LiniiSeImpartLaLineFeedSiPierdCarriageReturn) {
  ServerModel server;
  RaspunsModel r;
  // Pieces split lines anywhere; CRLF and LF both end a line; the last line has no line feed.
  r.bucati = {"data: a", "b\r\n\r", "\n: comentariu\nda", "ta: ultima"};
  server.ruta("/flux", [r](const CerereModel&) { return r; });
  ClientHTTP client(10s);
  Linii l;
  auto rez = citesteLinii(client, server.adresa() + "/flux", l);
  ASSERT_TRUE(rez.ok()) << rez.eroare();
  EXPECT_EQ(*rez, 200);
  EXPECT_EQ(l.apeluriStatus, 1);
  // Trace of the pieces: "data: a" and "b" join across the split. "\r\n" ends it with the CR
  // dropped. The lone "\r" plus the next "\n" gives an empty line. "da" and "ta: ultima" join, and
  // that last line comes out at end of stream even without a line feed.
  EXPECT_EQ(l.linii, (std::vector<std::string>{"data: ab", "", ": comentariu", "data: ultima"}));
}

TEST(ClientHTTP, PeLinieOpresteCitireaFaraEroare) {
  ServerModel server;
  RaspunsModel r;
  r.bucati = {"unu\ndoi\ntrei\n", "patru\n"};
  server.ruta("/flux", [r](const CerereModel&) { return r; });
  ClientHTTP client(10s);
  Linii l;
  // The callback refuses after "doi", so "trei" and "patru" are never stored. Stopping from the
  // callback still counts as success, not as an error.
  auto rez = citesteLinii(client, server.adresa() + "/flux", l, 2);
  ASSERT_TRUE(rez.ok()) << rez.eroare();
  EXPECT_EQ(l.linii, (std::vector<std::string>{"unu", "doi"}));
}

TEST(ClientHTTP, LiniaDe8MiBTreceIarUnaMaiLungaEsteEroare) {
  ServerModel server;
  const std::size_t limita = 8 * 1024 * 1024;
  // Two rounds: a line of exactly 8 MiB passes, and one byte more must fail. Each round passes the
  // new body to server.ruta for /lung and uses a fresh client.
  for (std::size_t lungime : {limita, limita + 1}) {
    RaspunsModel r;
    r.bucati = {"inceput\n", std::string(lungime, 'x') + "\n", "dupa\n"};
    server.ruta("/lung", [r](const CerereModel&) { return r; });
    ClientHTTP client(60s);
    Linii l;
    auto rez = citesteLinii(client, server.adresa() + "/lung", l);
    if (lungime == limita) {
      ASSERT_TRUE(rez.ok()) << rez.eroare();
      ASSERT_EQ(l.linii.size(), 3u);
      EXPECT_EQ(l.linii[1].size(), limita);
    } else {
      ASSERT_FALSE(rez.ok());
      EXPECT_EQ(rez.eroare(), "linie prea lungă în răspunsul serverului (peste 8 MiB)");
      // Lines before the oversized one were already delivered. The long line and "dupa" after it
      // are not.
      EXPECT_EQ(l.linii, std::vector<std::string>{"inceput"});
    }
  }
}

TEST(ClientHTTP, LimitaDeOctetiSeNumaraDupaDecomprimare) {
  ServerModel server;
  std::string corp;
  // Appends numbered lines until the body reaches at least 200000 bytes, so every limit below
  // except the last two gzip cases cuts it.
  for (int i = 0; corp.size() < 200000; ++i) corp += "rândul " + std::to_string(i) + "\n";
  server.ruta("/mare", [corp](const CerereModel&) { return raspunsStatus(200, corp); });
  ClientHTTP client(10s);
  struct Caz {
    std::string codare;
    std::size_t limita;
  };
  // For each case the body must equal its first `limita` bytes, and depasit is set only when
  // limita < corp.size(). With limita equal to the size, the whole body comes back with depasit
  // false. With one byte more, the result is the same.
  for (const Caz& caz : std::vector<Caz>{{"", 1000},
                                         {"gzip", 1000},
                                         {"gzip", corp.size()},
                                         {"gzip", corp.size() + 1},
                                         {"br", 150000}}) {
    SCOPED_TRACE(caz.codare + " " + std::to_string(caz.limita));
    CerereHTTP c;
    c.url = server.adresa() + "/mare";
    if (!caz.codare.empty()) c.antete = {{"Accept-Encoding", caz.codare}};
    auto r = client.Trimite(c, caz.limita);
    ASSERT_TRUE(r.ok()) << r.eroare();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->corp, corp.substr(0, caz.limita));
    EXPECT_EQ(r->depasit, caz.limita < corp.size());
  }
  // The header the caller set replaces the client's own list of encodings.
  EXPECT_EQ(server.toate()[1].antet("Accept-Encoding"), "gzip");
}

TEST(ClientHTTP, CorpComprimatGzipEsteDecodatTransparent) {
  ServerModel server;
  std::string corp(100000, 'a');
  server.ruta("/gz", [corp](const CerereModel&) { return raspunsStatus(200, corp); });
  ClientHTTP client(10s);
  CerereHTTP c;
  c.url = server.adresa() + "/gz";
  // The limit 1 << 20 (1048576) is far above the 100000-byte body, so the whole body is expected
  // back.
  auto r = client.Trimite(c, 1 << 20);
  ASSERT_TRUE(r.ok()) << r.eroare();
  EXPECT_EQ(r->corp, corp);
  // Without a header of its own the client offers gzip among the encodings it decodes.
  EXPECT_NE(server.toate()[0].antet("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST(ClientHTTP, RedirectionariCelMult10SiDoarHttp) {
  ServerModel server;
  const std::string baza = server.adresa();
  // Route /rN redirects to /r(N-1), so starting at /rN takes N redirects to reach /r0. /r10 makes
  // exactly 10 and succeeds; /r11 needs 11 and is refused.
  for (int i = 1; i <= 11; ++i) {
    server.ruta("/r" + std::to_string(i), [i](const CerereModel&) {
      RaspunsModel r = raspunsStatus(302, "");
      r.antete = {{"Location", "/r" + std::to_string(i - 1)}};
      return r;
    });
  }
  server.ruta("/r0", [](const CerereModel&) { return raspunsStatus(200, "capat"); });
  for (const char* tinta : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/"}) {
    // Each route is named "/spre-" plus only the first character of its target.
    server.ruta(std::string("/spre-") + tinta[0], [tinta](const CerereModel&) {
      RaspunsModel r = raspunsStatus(302, "");
      r.antete = {{"Location", tinta}};
      return r;
    });
  }
  ClientHTTP client(10s);
  struct Caz {
    std::string cale;
    std::string corp;    // expected body when it succeeds
    std::string eroare;  // expected start of the error text otherwise
  };
  for (const Caz& caz : std::vector<Caz>{
           {"/r10", "capat", ""},
           {"/r11", "", "prea multe redirecționări (cel mult 10)"},
           {"/spre-f", "", "protocol nepermis (doar http și https)"},
           {"/spre-g", "", "protocol nepermis (doar http și https)"},
       }) {
    SCOPED_TRACE(caz.cale);
    CerereHTTP c;
    c.url = baza + caz.cale;
    auto r = client.Trimite(c, 1000);
    if (caz.eroare.empty()) {
      ASSERT_TRUE(r.ok()) << r.eroare();
      EXPECT_EQ(r->corp, caz.corp);
    } else {
      ASSERT_FALSE(r.ok());
      // rfind with position 0 equal to 0 means the error text starts with the expected reason.
      EXPECT_EQ(r.eroare().rfind(caz.eroare, 0), 0u) << r.eroare();
    }
  }
  // A non-http URL given directly, with no redirect in between, is refused with the same reason.
  CerereHTTP direct;
  direct.url = "file:///etc/passwd";
  auto r = client.Trimite(direct, 1000);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.eroare().rfind("protocol nepermis", 0), 0u) << r.eroare();
}

TEST(ClientHTTP, TrimiteMetodaAnteteleSiCorpulAsaCum) {
  ServerModel server;
  server.ruta("/ecou", [](const CerereModel& c) { return raspunsStatus(201, c.corp); });
  ClientHTTP client(10s);
  CerereHTTP c;
  c.metoda = "POST";
  c.url = server.adresa() + "/ecou";
  // The custom header carries non-ASCII text and must reach the server byte for byte.
  c.antete = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Proba", "ă ș"}};
  c.corp = "q=unu+doi&x=%C8%99";
  auto r = client.Trimite(c, 1000);
  ASSERT_TRUE(r.ok()) << r.eroare();
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(r->corp, c.corp);
  auto primita = server.toate().at(0);
  EXPECT_EQ(primita.metoda, "POST");
  EXPECT_EQ(primita.antet("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(primita.antet("X-Proba"), "ă ș");
  // The client adds neither Cookie nor Authorization on its own; the server reads both back as
  // empty.
  EXPECT_EQ(primita.antet("Cookie"), "");
  EXPECT_EQ(primita.antet("Authorization"), "");
}

TEST(ClientHTTP, StatusFaraCorpAjungeLaLaStatus) {
  ServerModel server;
  server.ruta("/gol", [](const CerereModel&) { return raspunsStatus(204, ""); });
  ClientHTTP client(10s);
  Linii l;
  auto rez = citesteLinii(client, server.adresa() + "/gol", l);
  ASSERT_TRUE(rez.ok()) << rez.eroare();
  // A 204 with an empty body still runs the status callback once and returns that status, with no
  // lines.
  EXPECT_EQ(*rez, 204);
  EXPECT_EQ(l.apeluriStatus, 1);
  EXPECT_TRUE(l.linii.empty());
}

TEST(ClientHTTP, LiniiSauCorpCitesteCorpulLimitatCandStatusulNuSeCiteste) {
  ServerModel server;
  server.ruta("/eroare",
              [](const CerereModel&) { return raspunsStatus(500, std::string(5000, 'e')); });
  ClientHTTP client(10s);
  CerereHTTP c;
  c.url = server.adresa() + "/eroare";
  bool linie = false;
  // The status callback rejects 500, since it accepts only 200. The response is then read as a
  // bounded body: 5000 bytes are cut to the 2000 limit, and the line callback never runs.
  auto r = client.LiniiSauCorp(
      c, [](long s) { return s == 200; },
      [&](std::string_view) {
        linie = true;
        return true;
      },
      2000);
  ASSERT_TRUE(r.ok()) << r.eroare();
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->corp, std::string(2000, 'e'));
  EXPECT_FALSE(linie);
}

TEST(ClientHTTP, EsecurileDeTransportSuntErori) {
  // A port that was free a moment ago: nothing listens there now.
  int portLiber;
  {
    // The server is destroyed when the block ends, so its port is left with no listener.
    ServerModel temporar;
    portLiber = temporar.port();
  }
  ServerModel server;
  RaspunsModel taiat;
  taiat.bucati = {"data: inceput\n"};
  // With taiat set, the server breaks the connection after sending its pieces. The test expects
  // the error "conexiunea s-a întrerupt" after the first line was already delivered.
  taiat.taiat = true;
  server.ruta("/taiat", [taiat](const CerereModel&) { return taiat; });
  ClientHTTP client(10s);

  Linii l;
  auto refuzat = citesteLinii(client, "http://127.0.0.1:" + std::to_string(portLiber) + "/", l);
  ASSERT_FALSE(refuzat.ok());
  EXPECT_EQ(refuzat.eroare().rfind("conexiunea a fost refuzată", 0), 0u) << refuzat.eroare();

  Linii lt;
  auto rupt = citesteLinii(client, server.adresa() + "/taiat", lt);
  ASSERT_FALSE(rupt.ok());
  EXPECT_EQ(rupt.eroare().rfind("conexiunea s-a întrerupt", 0), 0u) << rupt.eroare();
  // The line sent before the break reaches the callback before the error is reported.
  EXPECT_EQ(lt.linii, std::vector<std::string>{"data: inceput"});
}

TEST(ClientHTTP, TrimitePartialPastreazaCorpulRuptDupaAntet) {
  ServerModel server;
  RaspunsModel taiat = raspunsStatus(404, "început de corp");
  taiat.taiat = true;
  RaspunsModel oprit = raspunsStatus(200, "început de corp");
  // A 3 s pause against the 500 ms request timeout makes the /oprit read end by timeout after the
  // body was sent.
  oprit.pauza = 3s;
  server.ruta("/taiat", [taiat](const CerereModel&) { return taiat; });
  server.ruta("/oprit", [oprit](const CerereModel&) { return oprit; });
  ClientHTTP client(10s);
  struct Caz {
    std::string cale;
    long status;
    std::string inceputIntrerupere;
  } cazuri[] = {
      {"/taiat", 404, "conexiunea s-a întrerupt"},
      {"/oprit", 200, "timpul de așteptare a expirat"},
  };
  for (const auto& caz : cazuri) {
    SCOPED_TRACE(caz.cale);
    CerereHTTP c;
    c.url = server.adresa() + caz.cale;
    c.timeout = 500ms;
    // TrimitePartial returns success with the status, the body received before the break, and the
    // reason of the break in intrerupt. The 100-byte limit is above the body's size.
    auto r = client.TrimitePartial(c, 100);
    ASSERT_TRUE(r.ok()) << r.eroare();
    EXPECT_EQ(r->status, caz.status);
    EXPECT_EQ(r->corp, "început de corp");
    EXPECT_TRUE(r->intrerupt.starts_with(caz.inceputIntrerupere)) << r->intrerupt;
    // Trimite keeps reporting the same break as a failure.
    EXPECT_FALSE(client.Trimite(c, 100).ok());
  }
}

TEST(ClientHTTP, TimeoutulCereriiOpresteUnServerCareNuRaspunde) {
  ServerModel server;
  std::promise<void> eliberare;
  // The shared_future is copied into the handler, which blocks on it. The response stays withheld
  // until the test releases it after the client has given up.
  std::shared_future<void> asteapta = eliberare.get_future().share();
  server.ruta("/mort", [asteapta](const CerereModel&) {
    asteapta.wait();
    return raspunsStatus(200, "prea tarziu");
  });
  // The client's 30-minute default is far above the 300 ms set on the request, so only the
  // request's timeout can end the wait.
  ClientHTTP client(30min);
  CerereHTTP c;
  c.url = server.adresa() + "/mort";
  c.timeout = 300ms;
  auto r = client.Trimite(c, 100);
  // Released before the assertions, so the blocked handler finishes even if an ASSERT returns
  // early.
  eliberare.set_value();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.eroare().rfind("timpul de așteptare a expirat", 0), 0u) << r.eroare();
}

TEST(ClientHTTP, CereriConcurenteDinMaiMulteFire) {
  ServerModel server;
  server.ruta("/ecou", [](const CerereModel& c) { return raspunsStatus(200, c.corp); });
  ClientHTTP client(30s);
  std::atomic<int> bune{0};
  std::vector<std::thread> fire;
  // 4 threads times 10 requests gives the 40 expected. Each body "f-i" is unique, so a response
  // matched to the wrong request is not counted.
  for (int f = 0; f < 4; ++f) {
    fire.emplace_back([&, f] {
      for (int i = 0; i < 10; ++i) {
        CerereHTTP c;
        c.metoda = "POST";
        c.url = server.adresa() + "/ecou";
        c.corp = std::to_string(f) + "-" + std::to_string(i);
        auto r = client.Trimite(c, 100);
        if (r.ok() && r->corp == c.corp) ++bune;
      }
    });
  }
  for (auto& t : fire) t.join();
  EXPECT_EQ(bune.load(), 40);
}

TEST(ClientHTTP, VerificaAdresa) {
  struct Caz {
    std::string url;
    bool buna;
  };
  for (const Caz& caz : std::vector<Caz>{
           {"http://localhost:8099/v1/models", true},
           {"https://192.168.1.10:8099", true},
           {"ftp://127.0.0.1/x", true},  // a scheme the transport refuses, but a valid address
           {"http://gaz da/x", false},
           {"localhost:8099", false},
           {"", false},
           {"http://", false},
       }) {
    SCOPED_TRACE(caz.url);
    auto r = ClientHTTP::VerificaAdresa(caz.url);
    EXPECT_EQ(r.ok(), caz.buna) << r.eroare();
    // For a rejected address the error text must quote the URL that was given.
    if (!caz.buna) {
      EXPECT_NE(r.eroare().find(caz.url), std::string::npos);
    }
  }
}

}  // namespace
