// The loopback web transport: cpp-httplib on 127.0.0.1 with a per-run bearer token.
#include "platforma/web/server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "platforma/proces.h"

namespace {

// One thread per connection: a call that waits minutes for the model server, or an open event
// stream, never holds back another request. Shutdown does not wait for calls still running: the
// process ends right after the shutdown hook.
class FirPeConexiune final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    try {
      std::thread(std::move(fn)).detach();
    } catch (const std::exception&) {
      // No thread left: the connection is dropped; the client sees a closed socket.
    }
  }
  void shutdown() override {}
};

// A connected event stream: events wait here until its connection thread writes them.
struct Abonat {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::string> coada;
  bool inchis = false;
};

std::string tokenNou() {
  std::random_device sursa;  // /dev/urandom
  static constexpr char hex[] = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 8; ++i) {  // 8 x 32 bits = 256 bits
    uint32_t v = sursa();
    for (int j = 0; j < 8; ++j) t += hex[(v >> (j * 4)) & 0xF];
  }
  return t;
}

// Compares without stopping at the first difference.
bool egaleConstant(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

class InvelisWeb final : public Invelis {
 public:
  void Emite(const std::string& nume, const std::string& date) override {
    std::string text = "event: " + nume + "\ndata: " + (date.empty() ? "null" : date) + "\n\n";
    std::lock_guard l(mu_);
    for (const auto& a : abonati_) {
      std::lock_guard la(a->mu);
      a->coada.push_back(text);
      a->cv.notify_one();
    }
  }
  Rezultat<std::string> AlegeFisier(const std::string&) override {
    return Eroare{"în browser nu pot deschide fereastra de alegere: scrie calea fișierului"};
  }
  Rezultat<std::string> AlegeFolder(const std::string&) override {
    return Eroare{"în browser nu pot deschide fereastra de alegere: scrie calea folderului"};
  }
  void DeschideURL(const std::string& url) override {
    std::string tinta = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    try {
      std::thread([tinta] {
        auto r = ruleazaProces("xdg-open", {tinta});
        if (!r.eroare.empty())
          std::fputs((linieJurnal("nu pot deschide " + tinta + ": " + r.eroare) + "\n").c_str(),
                     stderr);
      }).detach();
    } catch (const std::exception&) {
    }
  }
  [[noreturn]] void Fatal(const std::string& mesaj) override { iesireFatala(mesaj); }

  std::shared_ptr<Abonat> aboneaza() {
    auto a = std::make_shared<Abonat>();
    std::lock_guard l(mu_);
    if (oprit_) a->inchis = true;
    abonati_.insert(a);
    return a;
  }
  void dezaboneaza(const std::shared_ptr<Abonat>& a) {
    std::lock_guard l(mu_);
    abonati_.erase(a);
  }
  // Ends every event stream (the server is stopping).
  void opreste() {
    std::lock_guard l(mu_);
    oprit_ = true;
    for (const auto& a : abonati_) {
      std::lock_guard la(a->mu);
      a->inchis = true;
      a->cv.notify_one();
    }
  }

 private:
  std::mutex mu_;
  std::set<std::shared_ptr<Abonat>> abonati_;
  bool oprit_ = false;
};

void eroareJson(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(jsonText(Json{{"eroare", text}}), "application/json; charset=utf-8");
}

}  // namespace

Rezultat<int> portDinArgumente(int argc, char** argv) {
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) {
      std::string v = argv[++i];
      if (v.empty() || v.size() > 5 || v.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(v) > 65535)
        return Eroare{"port nevalid: " + v};
      port = std::stoi(v);
    } else {
      return Eroare{"argument necunoscut: " + a + " (folosire: velkora-web [--port N])"};
    }
  }
  return port;
}

Rezultat<void> ruleazaServerWeb(const OptiuniWeb& optiuni) {
  // Every thread started from here on inherits the mask; one thread takes the signals.
  sigset_t semnale;
  sigemptyset(&semnale);
  sigaddset(&semnale, SIGTERM);
  sigaddset(&semnale, SIGINT);
  pthread_sigmask(SIG_BLOCK, &semnale, nullptr);

  // Left alive on purpose: connection threads may still touch it while the process ends.
  auto* svr = new httplib::Server();
  auto invelis = std::make_shared<InvelisWeb>();
  const std::string token = tokenNou();
  svr->new_task_queue = [] { return new FirPeConexiune(); };
  svr->set_payload_max_length(64u << 20);

  int port = optiuni.port;
  if (port == 0) {
    port = svr->bind_to_any_port("127.0.0.1");
    if (port <= 0) return Eroare{"nu pot asculta pe 127.0.0.1"};
  } else if (!svr->bind_to_port("127.0.0.1", port)) {
    return Eroare{"nu pot asculta pe 127.0.0.1:" + std::to_string(port)};
  }
  const std::string gazda1 = "127.0.0.1:" + std::to_string(port);
  const std::string gazda2 = "localhost:" + std::to_string(port);

  // A page of another site that the browser sends here under a rebound name is refused.
  svr->set_pre_routing_handler([=](const httplib::Request& req, httplib::Response& res) {
    auto host = req.get_header_value("Host");
    if (host == gazda1 || host == gazda2) return httplib::Server::HandlerResponse::Unhandled;
    eroareJson(res, 403, "gazdă nepermisă: " + host);
    return httplib::Server::HandlerResponse::Handled;
  });

  auto apel = optiuni.apel;
  svr->Post(R"(/api/([^/]+))", [=](const httplib::Request& req, httplib::Response& res) {
    if (!egaleConstant(req.get_header_value("Authorization"), "Bearer " + token))
      return eroareJson(res, 401, "token lipsă sau greșit");
    const std::string op = req.matches[1];
    if (op == "__gata") return res.set_content("null", "application/json");
    RaspunsApel r = apel(op, citesteJson(req.body));
    switch (r.fel) {
      case FelRaspuns::Ok:
        res.status = 200;
        return res.set_content(jsonText(r.rezultat), "application/json; charset=utf-8");
      case FelRaspuns::OperatieNecunoscuta:
        return eroareJson(res, 404, r.eroare);
      case FelRaspuns::ArgumenteGresite:
        return eroareJson(res, 400, r.eroare);
      case FelRaspuns::Esec:
        return eroareJson(res, 422, r.eroare);
    }
  });

  svr->Get("/api/evenimente", [=](const httplib::Request& req, httplib::Response& res) {
    if (!egaleConstant(req.get_param_value("token"), token))
      return eroareJson(res, 401, "token lipsă sau greșit");
    auto abonat = invelis->aboneaza();
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Accel-Buffering", "no");
    auto primul = std::make_shared<bool>(true);
    res.set_chunked_content_provider(
        "text/event-stream",
        [abonat, primul](size_t, httplib::DataSink& sink) {
          if (*primul) {
            // Tells the client at once that it is subscribed.
            *primul = false;
            return sink.write(": conectat\n\n", 12);
          }
          std::deque<std::string> lot;
          {
            std::unique_lock l(abonat->mu);
            abonat->cv.wait_for(l, std::chrono::seconds(15),
                                [&] { return abonat->inchis || !abonat->coada.empty(); });
            if (abonat->inchis) return false;
            lot.swap(abonat->coada);
          }
          if (lot.empty()) return sink.write(": ping\n\n", 8);  // notices a closed client
          std::string text;
          for (auto& e : lot) text += e;
          return sink.write(text.data(), text.size());
        },
        [invelis, abonat](bool) { invelis->dezaboneaza(abonat); });
  });

  svr->Get(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) {
    eroareJson(res, 404, "nu există");
  });

  auto pagina = optiuni.pagina;
  svr->Get(R"(/.*)", [pagina](const httplib::Request& req, httplib::Response& res) {
    const FisierPagina* f = pagina(req.path);
    if (f == nullptr) return eroareJson(res, 404, "nu există: " + req.path);
    res.set_header("Content-Security-Policy", politicaContinut);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");  // the token is in the page's address
    res.set_content(std::string(f->continut), std::string(f->tip));
  });

  std::printf("http://127.0.0.1:%d/?token=%s\n", port, token.c_str());
  std::fflush(stdout);

  try {
    std::thread([svr, invelis, semnale] {
      int semnal = 0;
      sigwait(&semnale, &semnal);
      invelis->opreste();
      // A signal may come as soon as the address line is out, before the accept loop runs;
      // stop() does nothing until then, so wait for the loop to start.
      while (!svr->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      svr->stop();
    }).detach();
    if (optiuni.pornire)
      std::thread([invelis, pornire = optiuni.pornire] { pornire(invelis); }).detach();
  } catch (const std::exception& e) {
    return Eroare{std::string("nu pot porni aplicația: ") + e.what()};
  }

  svr->listen_after_bind();
  if (optiuni.oprire) optiuni.oprire();
  return {};
}
