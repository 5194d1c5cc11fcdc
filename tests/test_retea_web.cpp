// Web search and page fetch against a real HTTP server on 127.0.0.1: result pages, refusals,
// gzip, redirects, size limits and the HTML-to-text reduction.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <clocale>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "retea.h"
#include "util/mediu.h"
#include "util/program.h"
#include "util/server_model.h"
#include "util/temp.h"

namespace {

using namespace std::chrono_literals;

const std::string taiat = "\n…(taiat)";

std::string gzip(const std::string& text) {
  httplib::detail::gzip_compressor c;
  std::string rez;
  const bool ok = c.compress(text.data(), text.size(), true, [&](const char* d, std::size_t n) {
    rez.append(d, n);
    return true;
  });
  EXPECT_TRUE(ok);
  return rez;
}

RaspunsModel pagina(std::string corp, int status = 200) {
  return raspunsStatus(status, std::move(corp), "text/html; charset=utf-8");
}

RaspunsModel redirect(const std::string& tinta) {
  RaspunsModel r = raspunsStatus(302, "");
  r.antete.emplace_back("Location", tinta);
  return r;
}

RaspunsModel comprimat(const std::string& corp) {
  RaspunsModel r = raspunsStatus(200, gzip(corp), "application/octet-stream");
  r.antete.emplace_back("Content-Encoding", "gzip");
  return r;
}

std::string rezultat(const std::string& link, const std::string& titlu) {
  return "<div class=\"result\"><h2><a rel=\"nofollow\" class=\"result__a\" href=\"" + link +
         "\">" + titlu + "</a></h2>\n";
}
std::string fragment(const std::string& text) {
  return "<a class=\"result__snippet\" href=\"//x\">" + text + "</a></div>\n";
}
std::string rezultate(int n) {
  std::string html = "<html><body>";
  for (int i = 1; i <= n; ++i) {
    html += rezultat("https://ex.ro/" + std::to_string(i), "Titlu " + std::to_string(i)) +
            fragment("Fragment " + std::to_string(i));
  }
  return html + "</body></html>";
}

// ---- Pieces without a network ------------------------------------------------------------

TEST(FaraTaguri, TaguriApoiEntitatiIntrOSinguraTrecere) {
  struct Caz {
    std::string html, text;
  } cazuri[] = {
      {"<b>cuvânt</b> &amp;", "cuvânt &"},
      {"&amp;lt;", "&lt;"},                                  // decoded text is not scanned again
      {"&lt;b&gt;x&lt;/b&gt;", "<b>x</b>"},                  // an escaped tag stays as text
      {"&eacute; &copy; &#233;", "&eacute; &copy; &#233;"},  // outside the table
      {"&quot;a&#x27;b&#39;c&quot;", "\"a'b'c\""},
      {"&nbsp;x&nbsp;&nbsp;y&nbsp;", "x  y"},
      {"& &am &amp &amp;amp;", "& &am &amp &amp;"},
      {"a<>b <a\nhref=x>c</a>", "a<>b c"},
      {"\xC2\xA0\t x \xE3\x80\x80\n", "x"},  // Unicode white space trimmed
      {"<p\xFF>a\xFE</p>", "a\xFE"},         // invalid UTF-8 inside and outside tags
      {"a < b", "a < b"},
      {"", ""},
  };
  for (const auto& c : cazuri) EXPECT_EQ(faraTaguri(c.html), c.text) << c.html;
}

TEST(CurataLink, DecodeazaDupaUddgSiTaieLaRut) {
  struct Caz {
    std::string link, adresa;
  } cazuri[] = {
      {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fex.ro%2Fa%2Bb%3Fq%3D1&rut=abc123",
       "https://ex.ro/a+b?q=1"},
      {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fex.ro%2Fun+doi&rut=x", "https://ex.ro/un doi"},
      {"https://ex.ro/direct", "https://ex.ro/direct"},
      {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fex.ro%2F%zz&rut=x",
       "//duckduckgo.com/l/?uddg=https%3A%2F%2Fex.ro%2F%zz&rut=x"},
      {"/l/?uddg=abc%2", "/l/?uddg=abc%2"},
      {"/l/?uddg=abc%", "/l/?uddg=abc%"},
      {"/l/?uddg=a%26rut%3Db", "a"},  // "&rut=" found after decoding
      {"/l/?x=1&uddg=", ""},
      {"/l/?uddg=a&uddg=b", "a&uddg=b"},  // the first occurrence counts
  };
  for (const auto& c : cazuri) EXPECT_EQ(curataLink(c.link), c.adresa) << c.link;
}

TEST(PuneAntete, SetDeDouasprezeceCareInlocuiesteFaraSaDubleze) {
  EXPECT_EQ(anteteBrowser().size(), 12u);
  CerereHTTP c;
  c.antete = {{"user-agent", "curl"}, {"X-Al-Meu", "1"}, {"ACCEPT", "*/*"}};
  puneAntete(c);
  EXPECT_EQ(c.antete.size(), 13u);
  int agenti = 0;
  for (const auto& [nume, valoare] : c.antete) {
    if (nume == "X-Al-Meu") continue;
    ASSERT_TRUE(anteteBrowser().contains(nume)) << nume;
    EXPECT_EQ(valoare, anteteBrowser().at(nume));
    agenti += nume == "User-Agent";
  }
  EXPECT_EQ(agenti, 1);
  EXPECT_EQ(anteteBrowser().at("Sec-Ch-Ua"),
            "\"Not;A=Brand\";v=\"99\", \"Google Chrome\";v=\"139\", \"Chromium\";v=\"139\"");
}

TEST(TextPagina, EliminariRanduriSiComprimari) {
  struct Caz {
    std::string html, text;
  } cazuri[] = {
      {"<p>a</p><p>b</p>", "a\nb"},
      {"a<br>b<BR/>c</li>d</LI >e", "a\nb\nc\nd\ne"},
      {"<h1>T</h1><div>x</div><table><tr><td>1</td></tr></table>", "T\nx\n1"},
      {"a</p></p></p></p>b", "a\n\nb"},  // four line feeds become two
      {"a\n\n \n\nb", "a\n\n \n\nb"},    // a line of spaces breaks the run
      {"a   \t b\t\tc", "a b c"},
      {"x<script>bad()</script>mijloc<SCRIPT type=x>bad2</SCRIPT>y", "x mijloc y"},
      {"<script>if (a<b) f()</script>ok", "ok"},  // hidden parts go before tags
      {"<style>p{}</style><noscript>n</noscript><svg><path d='1'/></svg>T", "T"},
      {"<sCrIpT>\nmulte\nrânduri\n</ScRiPt>ok", "ok"},
      {"a<script>var x = 1;", "avar x = 1;"},  // unclosed: tags go, content stays
      {"a&nbsp;&nbsp;&nbsp;b &amp;lt; &eacute;", "a b &lt; &eacute;"},
      {"  \n<p> </p>\n ", ""},
  };
  for (const auto& c : cazuri) EXPECT_EQ(textPagina(c.html), c.text) << c.html;
}

TEST(TextPagina, TaieLa40000DeOcteti) {
  EXPECT_EQ(textPagina(std::string(40000, 'x')), std::string(40000, 'x'));
  EXPECT_EQ(textPagina(std::string(40001, 'x')), std::string(40000, 'x') + taiat);
  // The cut counts bytes and may split a character.
  const std::string ro = std::string(39999, 'x') + "ă";
  EXPECT_EQ(textPagina(ro), std::string(39999, 'x') + "\xC4" + taiat);
}

TEST(ValideazaAdresa, SpatiuInGazdaSauEscapeGresitSuntErori) {
  struct Caz {
    std::string adresa;
    bool bun;
  } cazuri[] = {
      {"https://ex.ro/a%20b?q=100%&x=%zz#sus", true},  // the query is sent as written
      {"http://[::1]:8080/a", true},
      {"http://user:p%40ss@ex.ro/", true},
      {"https://exa mple.ro/", false},
      {"https://ex.ro/a%zz", false},
      {"https://ex.ro/a%2", false},
      {"https://ex.ro/#%g0", false},
      {"https://ex.ro:80a/", false},
      {"https://ex.ro/a\nb", false},
      {"https://ex{}.ro/", false},
  };
  for (const auto& c : cazuri) {
    const auto r = valideazaAdresa(c.adresa);
    EXPECT_EQ(r.ok(), c.bun) << c.adresa << " " << r.eroare();
  }
}

TEST(CodificaAdresa, OctetiiNepermisiDinCaleInterogareSiFragmentDevinEscape) {
  struct Caz {
    std::string adresa, codificata;
  } cazuri[] = {
      {"http://h/cale cu spatiu/pagina?q=1 2#f g",
       "http://h/cale%20cu%20spatiu/pagina?q=1%202#f%20g"},
      {"http://h/\"<>\\^`{|}", "http://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"http://h/ș?x=é", "http://h/%C8%99?x=%C3%A9"},
      {"http://h/a\tb\x7F\x01", "http://h/a%09b%7F%01"},
      {"http://h/a%20b?q=100%&r=%zz", "http://h/a%20b?q=100%&r=%zz"},  // escapes and "%" stay
      {"http://h/a/b;c=d?e=f&g=h+i~!$'()*,@:#j/k?", "http://h/a/b;c=d?e=f&g=h+i~!$'()*,@:#j/k?"},
      {"http://u:p ss@gaz da:80/x y",
       "http://u:p ss@gaz da:80/x%20y"},  // the authority keeps its rule
      {"http://[::1]:8080/a b", "http://[::1]:8080/a%20b"},
      {"https://h?q=a b", "https://h?q=a%20b"},
      {"https://h#a b", "https://h#a%20b"},
      {"https://h", "https://h"},
      {"//h/a b", "//h/a%20b"},
      {"/a b?c d", "/a%20b?c%20d"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(codificaAdresa(c.adresa), c.codificata) << c.adresa;
}

// GTK sets the process locale from the environment; in a single-byte locale the C character
// classes count bytes from 0x80 as letters. The escaping must not change with it.
TEST(CodificaAdresa, NuDepindeDeLocalulProcesului) {
  DosarTemporar dosar;
  const std::string nume = "fr_FR.ISO-8859-1";
  ProgramPornit localedef("/usr/bin/localedef", {"-i", "fr_FR", "-f", "ISO-8859-1", dosar / nume},
                          {}, dosar / "erori.txt");
  localedef.asteapta();
  std::optional<VariabilaMediu> locpath(std::in_place, "LOCPATH", dosar.cale().c_str());
  const bool latin1 = std::setlocale(LC_CTYPE, nume.c_str()) != nullptr;
  if (!latin1) {
    GTEST_SKIP() << "localul " << nume << " nu se poate construi aici: " << localedef.erori();
  }
  // The fault this guards against: here "é" in Latin-1 (0xE9) is a letter.
  EXPECT_NE(std::isalnum(0xE9), 0);

  ServerModel server;
  server.ruta("/html/",
              [](const CerereModel&) { return raspunsStatus(200, "<html></html>", "text/html"); });
  server.ruta("/ș",
              [](const CerereModel&) { return raspunsStatus(200, "<p>da</p>", "text/html"); });
  CautaWeb("é ș", server.adresa() + "/html/");
  const std::string text = DeschidePagina(server.adresa() + "/ș");
  std::setlocale(LC_CTYPE, "C");
  locpath.reset();

  const auto cereri = server.toate();
  ASSERT_EQ(cereri.size(), 2u);
  EXPECT_EQ(cereri[0].corp, "q=%C3%A9+%C8%99");
  EXPECT_EQ(cereri[1].tinta, "/%C8%99");
  EXPECT_EQ(text, "da");
}

// ---- Web search against a local results page ---------------------------------------------

class Cautare : public ::testing::Test {
 protected:
  ServerModel server;
  std::string motor() const { return server.adresa() + "/html/"; }
  void raspunde(RaspunsModel r) {
    server.ruta("/html/", [r](const CerereModel&) { return r; });
  }
};

TEST_F(Cautare, CerereaEsteUnFormularPostCuAnteteleBrowserului) {
  raspunde(pagina(rezultate(1)));
  EXPECT_EQ(CautaWeb("a b&c+ă=?", motor()), "1. **Titlu 1**\n   https://ex.ro/1\n   Fragment 1\n");
  const auto cereri = server.toate();
  ASSERT_EQ(cereri.size(), 1u);
  const auto& c = cereri[0];
  EXPECT_EQ(c.metoda, "POST");
  EXPECT_EQ(c.cale, "/html/");
  EXPECT_EQ(c.corp, "q=a+b%26c%2B%C4%83%3D%3F");
  EXPECT_EQ(c.antet("Content-Type"), "application/x-www-form-urlencoded");
  for (const auto& [nume, valoare] : anteteBrowser()) EXPECT_EQ(c.antet(nume), valoare) << nume;
}

TEST_F(Cautare, OptRezultateDinZeceSiFragmentePerechiDupaPozitie) {
  raspunde(pagina(rezultate(10)));
  const std::string text = CautaWeb("x", motor());
  EXPECT_NE(text.find("8. **Titlu 8**\n   https://ex.ro/8\n   Fragment 8\n"), std::string::npos);
  EXPECT_EQ(text.find("9. "), std::string::npos);
  EXPECT_TRUE(text.ends_with("Fragment 8\n"));

  // Three results and two snippets: the third entry has no snippet line.
  std::string html = rezultat("//duckduckgo.com/l/?uddg=https%3A%2F%2Fa.ro%2F%3Fx%3D1%2B2&rut=9f",
                              "<b>Cuvânt</b> &amp; rest") +
                     fragment("Primul <b>fragment</b>") +
                     rezultat("https://b.ro/", "Al &quot;doilea&quot;") +
                     fragment("Al doilea &eacute;") + rezultat("https://c.ro/", "Al treilea");
  raspunde(pagina(html));
  EXPECT_EQ(CautaWeb("x", motor()),
            "1. **Cuvânt & rest**\n   https://a.ro/?x=1+2\n   Primul fragment\n"
            "2. **Al \"doilea\"**\n   https://b.ro/\n   Al doilea &eacute;\n"
            "3. **Al treilea**\n   https://c.ro/\n");
}

TEST_F(Cautare, RefuzuriErorisiPaginiFaraRezultate) {
  struct Caz {
    RaspunsModel raspuns;
    std::string interogare, text;
  } cazuri[] = {
      {pagina(rezultate(3), 202), "x",
       "Motorul de căutare a respins cererea (cod 202). Încearcă din nou peste un minut."},
      {pagina("interzis", 403), "x",
       "Motorul de căutare a respins cererea (cod 403). Încearcă din nou peste un minut."},
      {pagina(rezultate(3) + "<div class=\"anomaly-modal\">", 200), "x",
       "Motorul de căutare a respins cererea (cod 200). Încearcă din nou peste un minut."},
      {pagina("<h1>404</h1>", 404), "ceva rar", "Nicio potrivire pentru \"ceva rar\"."},
      {pagina(rezultate(1), 500), "x", "1. **Titlu 1**\n   https://ex.ro/1\n   Fragment 1\n"},
      {pagina("<html>nimic</html>"), "", "Nicio potrivire pentru \"\"."},
  };
  for (const auto& c : cazuri) {
    raspunde(c.raspuns);
    EXPECT_EQ(CautaWeb(c.interogare, motor()), c.text) << c.raspuns.status;
  }
}

TEST_F(Cautare, GzipRedirectSiLimitaDeUnMiBDupaDecodare) {
  // A gzip body is decoded before the search for results.
  raspunde(comprimat(rezultate(2)));
  EXPECT_TRUE(CautaWeb("x", motor()).starts_with("1. **Titlu 1**")) << CautaWeb("x", motor());

  // The limit counts decoded bytes: a result that ends just inside 1 MiB is found, one that
  // starts after it is not, though the compressed body is tiny.
  const std::string unu = "<a class=\"result__a\" href=\"https://ex.ro/1\">T</a>";
  const std::string umplutura(1048576 - unu.size(), ' ');
  raspunde(comprimat(umplutura + unu));
  EXPECT_EQ(CautaWeb("x", motor()), "1. **T**\n   https://ex.ro/1\n");
  raspunde(comprimat(umplutura + " " + unu));
  EXPECT_EQ(CautaWeb("x", motor()), "Nicio potrivire pentru \"x\".");
  raspunde(pagina(umplutura + " " + unu));
  EXPECT_EQ(CautaWeb("x", motor()), "Nicio potrivire pentru \"x\".");

  server.ruta("/muta", [](const CerereModel&) { return redirect("/html/"); });
  raspunde(pagina(rezultate(1)));
  EXPECT_EQ(CautaWeb("x", server.adresa() + "/muta"),
            "1. **Titlu 1**\n   https://ex.ro/1\n   Fragment 1\n");
}

TEST_F(Cautare, EsecuriDeTransportSiAdreseGresite) {
  server.ruta("/la-fisier", [](const CerereModel&) { return redirect("file:///etc/hostname"); });
  EXPECT_TRUE(CautaWeb("x", server.adresa() + "/la-fisier")
                  .starts_with("nu ajung la motorul de căutare: "));

  int port;
  {
    ServerModel oprit;
    port = oprit.port();
  }
  EXPECT_TRUE(CautaWeb("x", "http://127.0.0.1:" + std::to_string(port) + "/html/")
                  .starts_with("nu ajung la motorul de căutare: "));

  const std::string gresit = CautaWeb("x", server.adresa() + "/html/%zz");
  EXPECT_TRUE(gresit.starts_with("eroare: adresă invalidă")) << gresit;
}

TEST_F(Cautare, CorpulRuptDupaAntetSeCautaInCeAVenit) {
  RaspunsModel rupt = pagina(rezultate(2) + "<p>restul nu mai vine");
  rupt.taiat = true;
  raspunde(rupt);
  EXPECT_EQ(CautaWeb("x", motor()),
            "1. **Titlu 1**\n   https://ex.ro/1\n   Fragment 1\n"
            "2. **Titlu 2**\n   https://ex.ro/2\n   Fragment 2\n");

  RaspunsModel oprit = pagina(rezultate(1));
  oprit.pauza = 3s;
  raspunde(oprit);
  EXPECT_EQ(CautaWeb("x", motor(), 500ms), "1. **Titlu 1**\n   https://ex.ro/1\n   Fragment 1\n");
}

TEST_F(Cautare, TextulLungSeTaieLa40000) {
  raspunde(pagina(rezultat("https://ex.ro/", std::string(50000, 't'))));
  const std::string text = CautaWeb("x", motor());
  EXPECT_EQ(text, "1. **" + std::string(39995, 't') + taiat);
}

// ---- Page fetch against local pages ------------------------------------------------------

class Pagina : public ::testing::Test {
 protected:
  ServerModel server;
  void ruta(const std::string& cale, RaspunsModel r) {
    server.ruta(cale, [r](const CerereModel&) { return r; });
  }
};

TEST_F(Pagina, TextulPaginiiCuAnteteleBrowserului) {
  ruta("/p", pagina("<html><head><title>T</title><style>body{}</style>"
                    "<script>var a = '<p>';</script></head><body><h1>Titlu</h1>"
                    "<p>Un paragraf &amp; altul.</p><noscript>activează JS</noscript>"
                    "<svg viewBox='0 0 1 1'><text>desen</text></svg><ul><li>unu</li>"
                    "<li>doi</li></ul></body></html>"));
  EXPECT_EQ(DeschidePagina(server.adresa() + "/p"), "T Titlu\nUn paragraf & altul.\n unu\ndoi");
  const auto cereri = server.toate();
  ASSERT_EQ(cereri.size(), 1u);
  EXPECT_EQ(cereri[0].metoda, "GET");
  EXPECT_EQ(cereri[0].corp, "");
  for (const auto& [nume, valoare] : anteteBrowser()) {
    EXPECT_EQ(cereri[0].antet(nume), valoare) << nume;
  }
}

TEST_F(Pagina, EroareHttpGzipSiRedirectSeCitescCaOricePagina) {
  ruta("/lipsa", pagina("<h1>Nu există</h1><p>Pagina a fost mutată.</p>", 404));
  ruta("/gz", comprimat("<p>comprimat</p>"));
  ruta("/muta", redirect("/gz"));
  EXPECT_EQ(DeschidePagina(server.adresa() + "/lipsa"), "Nu există\nPagina a fost mutată.");
  EXPECT_EQ(DeschidePagina(server.adresa() + "/gz"), "comprimat");
  EXPECT_EQ(DeschidePagina(server.adresa() + "/muta"), "comprimat");
}

TEST_F(Pagina, LimitaDePatruMiBInainteDeExtragere) {
  // A page of exactly 4 MiB is read whole; ten bytes more and the cut falls inside the closing
  // tag, so the script stays open: its tag goes and its content stays.
  const std::string inceput = "<p>început</p><script>";
  const std::string sfarsit = "</script>SFÂRȘIT";
  const std::string umplutura(4194304 - inceput.size() - sfarsit.size(), 'a');
  ruta("/incape", pagina(inceput + umplutura + sfarsit));
  ruta("/depaseste", pagina(inceput + umplutura + std::string(10, 'a') + sfarsit));
  EXPECT_EQ(DeschidePagina(server.adresa() + "/incape"), "început\n SFÂRȘIT");
  const std::string cut = DeschidePagina(server.adresa() + "/depaseste");
  EXPECT_EQ(cut, "început\n" + std::string(39991, 'a') + taiat);
}

// A gzip body whose second half is garbage: the decoder gives out the first half, then fails.
RaspunsModel gzipStricat(const std::string& corp) {
  std::string z = gzip(corp);
  z.resize(z.size() / 2);
  z += std::string(64, '\xFF');
  RaspunsModel r = raspunsStatus(200, z, "text/html");
  r.antete.emplace_back("Content-Encoding", "gzip");
  return r;
}

TEST_F(Pagina, CorpulRuptDupaAntetSeCitesteCatAVenit) {
  const std::string inceput = "<h1>Început</h1><p>Primul paragraf.</p>";
  std::string lung = inceput;
  for (int i = 0; i < 4000; ++i) lung += "<p>rândul " + std::to_string(i * 7919 % 10007) + "</p>";

  RaspunsModel inchisLungime = pagina(inceput + "<p>tăiat la mij");
  inchisLungime.taiat = true;  // a Content-Length larger than what comes
  // The local server would compress a chunked text/html body itself; the type keeps it plain.
  RaspunsModel inchisFragmentat =
      raspunsStatus(200, inceput + "<p>tăiat la mij", "application/octet-stream");
  inchisFragmentat.fragmentat = true;
  inchisFragmentat.taiat = true;
  RaspunsModel oprit = pagina(inceput + "<p>tăiat la mij");
  oprit.pauza = 3s;
  RaspunsModel opritFragmentat = inchisFragmentat;
  opritFragmentat.taiat = false;
  opritFragmentat.pauza = 3s;
  RaspunsModel eroareOprita = pagina(inceput + "<p>tăiat la mij", 503);
  eroareOprita.pauza = 3s;

  struct Caz {
    std::string nume;
    RaspunsModel raspuns;
    std::string text;  // exact, or a prefix when it ends in "…"
  } cazuri[] = {
      {"inchis inainte de Content-Length", inchisLungime,
       "Început\nPrimul paragraf.\ntăiat la mij"},
      {"inchis fara ultimul fragment", inchisFragmentat, "Început\nPrimul paragraf.\ntăiat la mij"},
      {"corpul se opreste pana la time-out", oprit, "Început\nPrimul paragraf.\ntăiat la mij"},
      {"corpul fragmentat se opreste", opritFragmentat, "Început\nPrimul paragraf.\ntăiat la mij"},
      {"pagina de eroare se opreste", eroareOprita, "Început\nPrimul paragraf.\ntăiat la mij"},
      {"gzip stricat la jumatate", gzipStricat(lung), "Început\nPrimul paragraf.\nrândul 0\n…"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.nume);
    ruta("/p", c.raspuns);
    const std::string text = DeschidePagina(server.adresa() + "/p", 500ms);
    if (c.text.ends_with("…")) {
      const std::string prefix = c.text.substr(0, c.text.size() - 3);
      EXPECT_TRUE(text.starts_with(prefix)) << text.substr(0, 200);
      EXPECT_LT(text.size(), textPagina(lung).size());
    } else {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST_F(Pagina, EsecInainteDeAntetulFinalRamaneEroare) {
  int port;
  {
    ServerModel oprit;
    port = oprit.port();
  }
  ruta("/la-mort", redirect("http://127.0.0.1:" + std::to_string(port) + "/p"));
  server.ruta("/tace", [](const CerereModel&) {
    std::this_thread::sleep_for(2s);
    return pagina("<p>prea târziu</p>");
  });
  for (const std::string cale : {"/la-mort", "/tace"}) {
    const std::string text = DeschidePagina(server.adresa() + cale, 500ms);
    EXPECT_TRUE(text.starts_with("nu pot deschide pagina: ")) << cale << " -> " << text;
  }
}

TEST_F(Pagina, AdresaCuSpatiiSeCodificaInainteDeCerere) {
  ruta("/cale cu spatiu/pagina", pagina("<p>găsit</p>"));
  ruta("/ș/\"{x}\"", pagina("<p>și asta</p>"));
  EXPECT_EQ(DeschidePagina(server.adresa() + "/cale cu spatiu/pagina?q=1 2"), "găsit");
  EXPECT_EQ(DeschidePagina(server.adresa() + "/ș/\"{x}\"#a b"), "și asta");
  // An escape already in the address is sent as it is.
  EXPECT_EQ(DeschidePagina(server.adresa() + "/cale%20cu spatiu/pagina"), "găsit");
  const auto cereri = server.toate();
  ASSERT_EQ(cereri.size(), 3u);
  EXPECT_EQ(cereri[0].tinta, "/cale%20cu%20spatiu/pagina?q=1%202");
  EXPECT_EQ(cereri[1].tinta, "/%C8%99/%22%7Bx%7D%22");
  EXPECT_EQ(cereri[2].tinta, "/cale%20cu%20spatiu/pagina");
}

TEST_F(Pagina, SchemaAdreseGresiteSiEsecuriDeTransport) {
  ruta("/p", pagina("<p>x</p>"));
  const std::string port = std::to_string(server.port());
  ruta("/la-fisier", redirect("file:///etc/hostname"));
  ruta("/la-ftp", redirect("ftp://127.0.0.1:" + port + "/p"));
  struct Caz {
    std::string adresa, inceput;
  } cazuri[] = {
      // "https://" goes in front: TLS against a plain server fails in transport.
      {"127.0.0.1:" + port + "/p", "nu pot deschide pagina: "},
      // Begins with "http": used as is, then has no usable scheme.
      {"httpgazda.ro/p", "nu pot deschide pagina: "},
      {"http://127.0.0.1:" + port + "/la-fisier", "nu pot deschide pagina: "},
      {"http://127.0.0.1:" + port + "/la-ftp", "nu pot deschide pagina: "},
      {"http://127 .0.0.1:" + port + "/p", "eroare: adresă invalidă: caracter nepermis \" \""},
      {"http://127.0.0.1:" + port + "/p%zz", "eroare: adresă invalidă: secvență procentuală"},
      {"http://127.0.0.1:" + port + "/p%4", "eroare: adresă invalidă: secvență procentuală"},
  };
  for (const auto& c : cazuri) {
    const std::string text = DeschidePagina(c.adresa);
    EXPECT_TRUE(text.starts_with(c.inceput)) << c.adresa << " -> " << text;
  }
  // Only the two redirecting routes were ever asked for; nothing reached "/p".
  for (const auto& c : server.toate()) EXPECT_NE(c.cale, "/p") << c.cale;
}

}  // namespace
