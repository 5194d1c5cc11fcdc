// The page fetch's text extraction on a 4 MiB HTML page: in process (extraction alone, and the
// whole fetch from a page served on 127.0.0.1), and as a driver for bench/bench_retea.sh, which
// times it as a whole program beside Debian's html2text on the same file:
//   bench_retea --genereaza FILE   writes the 4 MiB page
//   bench_retea --extrage FILE     prints the page's text as the page fetch would give it
// Without these arguments it runs the Google Benchmark cases.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "retea.h"
#include "util/fisier.h"
#include "util/server_model.h"

namespace {

// A news-like page of `marime` bytes: head with styles and scripts, then articles with
// headings, paragraphs with links and entities, lists, tables, inline scripts and drawings.
std::string paginaMare(std::size_t marime) {
  std::string html =
      "<!DOCTYPE html><html lang=\"ro\"><head><meta charset=\"utf-8\"><title>Știri</title>"
      "<style>body{font:16px sans-serif}.a{color:#333}</style>"
      "<script>window.dataLayer=[];function g(){dataLayer.push(arguments)}</script>"
      "</head><body><noscript><img src=\"/p.gif\"></noscript>\n";
  for (unsigned i = 0; html.size() < marime; ++i) {
    const std::string n = std::to_string(i);
    html += "<article class=\"a\" id=\"art" + n + "\"><h2>Titlul articolului " + n +
            "</h2>\n<p>Un paragraf despre <a href=\"https://ex.ro/" + n +
            "?x=1&amp;y=2\">subiectul " + n +
            "</a> &amp; alte lucruri: &quot;citat&quot;, l&#39;autore, 5 &lt; 7 &gt; 3,&nbsp;"
            "preț&nbsp;mic.   Mai   multe   spații\tși\ttaburi.</p>\n"
            "<ul><li>primul</li><li>al doilea <b>important</b></li><li>al treilea</li></ul>\n"
            "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>\n"
            "<div class=\"reclama\"><script type=\"text/javascript\">(function(){var s=" +
            n + ";if(s<3){console.log('<p>')}})();</script></div>\n";
    if (i % 5 == 0) {
      html +=
          "<svg width=\"24\" height=\"24\" viewBox=\"0 0 24 24\"><path d=\"M12 2L2 7l10 5 10"
          "-5-10-5z\"/></svg><style>.x" +
          n + "{display:none}</style>\n";
    }
    html +=
        "<p>Al doilea paragraf,<br>cu rânduri<br/>rupte și un &eacute; nedecodat.</p>"
        "</article>\n\n\n";
  }
  // End after a whole article (html2text gives up on an unclosed table or a split character)
  // and fill up to the exact size with a plain ASCII paragraph.
  const std::string coada = "</p></body></html>\n";
  html.resize(html.rfind("</article>", marime - 64) + 10);
  html += "<p>";
  while (html.size() + coada.size() < marime) html += "text ";
  html.resize(marime - coada.size());
  return html + coada;
}

const std::string& pagina() {
  static const std::string p = paginaMare(4 << 20);
  return p;
}

void BM_TextPagina(benchmark::State& stare) {
  for (auto _ : stare) benchmark::DoNotOptimize(textPagina(pagina()));
  stare.SetBytesProcessed(static_cast<int64_t>(stare.iterations() * pagina().size()));
}
BENCHMARK(BM_TextPagina)->Unit(benchmark::kMillisecond);

void BM_DeschidePaginaLocala(benchmark::State& stare) {
  ServerModel server;
  // Served as bytes: the test server would otherwise compress each answer with brotli at its
  // slowest setting, and that would be all this measures.
  server.ruta("/p", [](const CerereModel&) {
    return raspunsStatus(200, pagina(), "application/octet-stream");
  });
  const std::string adresa = server.adresa() + "/p";
  for (auto _ : stare) benchmark::DoNotOptimize(DeschidePagina(adresa));
  stare.SetBytesProcessed(static_cast<int64_t>(stare.iterations() * pagina().size()));
}
BENCHMARK(BM_DeschidePaginaLocala)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--genereaza") == 0) {
    scrieTot(argv[2], pagina());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--extrage") == 0) {
    const std::string text = textPagina(citesteTot(argv[2]));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
