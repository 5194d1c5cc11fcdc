// Events per second from the core to the page through the real window shell: one thread emits
// N numbered events, the page counts them and checks their order, and reports back through the
// message handler. Run under Xvfb (bench/fereastra.sh).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platforma/gtk/fereastra.h"
#include "platforma/pagina.h"

namespace {

// Number of events emitted; the page script's N is built from it, so both sides agree on when the
// run is complete.
constexpr long kEvenimente = 1000000;

const std::string kHtml =
    "<!doctype html><html><head><script type=\"module\" src=\"/b.js\"></script></head>"
    "<body></body></html>";
// The page checks that each event's payload equals its running count, reports "sfarsit" with the
// count and the order flag once N have arrived, and sends "porneste" only after the "__gata"
// handshake.
const std::string kJs = "const N = " + std::to_string(kEvenimente) + R"(;
const h = window.webkit.messageHandlers.velkora;
let n = 0, ordine = true;
window.__velkoraEvenimente = (lot) => {
  for (const [nume, d] of lot) { if (d !== n) ordine = false; n++; }
  if (n >= N) h.postMessage({ op: "sfarsit", args: [n, ordine] });
};
await h.postMessage({ op: "__gata", args: [] });
h.postMessage({ op: "porneste", args: [] });
)";

// Serves just the two fixed files; any other path gets nullptr.
const FisierPagina* pagina(std::string_view cale) {
  static const FisierPagina html{kHtml, "text/html"};
  static const FisierPagina js{kJs, "text/javascript"};
  if (cale == "/" || cale == "/index.html") return &html;
  if (cale == "/b.js") return &js;
  return nullptr;
}

}  // namespace

int main() {
  std::shared_ptr<Invelis> invelis;
  std::atomic<bool> pornit{false};
  std::chrono::steady_clock::time_point t0;
  OptiuniFereastra o;
  o.pagina = pagina;
  o.pornire = [&](std::shared_ptr<Invelis> ctx) {
    invelis = std::move(ctx);
    pornit = true;
  };
  o.apel = [&](std::string_view op, const Json& args) -> RaspunsApel {
    if (op == "porneste") {
      while (!pornit) std::this_thread::yield();
      std::thread([&] {
        t0 = std::chrono::steady_clock::now();
        for (long i = 0; i < kEvenimente; ++i) invelis->Emite("velkora:bench", std::to_string(i));
      }).detach();
    } else if (op == "sfarsit") {
      // Time runs from the first emit until the page's report, so it includes delivery to the
      // page.
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf(
          "evenimente nucleu -> pagină: %ld în %.0f ms = %.0f/s (țintă >= 100000/s), "
          "ordine %s\n",
          args[0].get<long>(), s * 1000, args[0].get<long>() / s,
          args[1].get<bool>() ? "păstrată" : "STRICATĂ");
      std::fflush(stdout);
      // Exits immediately with status 0 only if order was kept.
      _exit(args[1].get<bool>() ? 0 : 1);
    }
    return {};
  };
  // A watchdog that fails the run after 300 s without a report.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(300));
    std::fprintf(stderr, "evenimente: nu s-a terminat în 300 s\n");
    _exit(1);
  }).detach();
  auto r = ruleazaFereastra(o);
  if (!r.ok()) std::fprintf(stderr, "%s\n", r.eroare().c_str());
  // Reaching this line means the window loop ended without the page's report, which counts as a
  // failure.
  return 1;
}
