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
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platforma/inel_evenimente.h"
#include "platforma/jurnal.h"
#include "platforma/proces.h"

namespace {

// One thread per connection, at most `max` at once: a call that waits minutes for the model
// server, or an open event stream, never holds back another request, and a flood of
// connections waits in line instead of taking a thread each. A thread that ends its connection
// takes the next one waiting. Shutdown does not wait for calls still running: the process ends
// right after the shutdown hook.
class FireLimitate final : public httplib::TaskQueue {
 public:
  explicit FireLimitate(std::size_t max) : stare_(std::make_shared<Stare>()) { stare_->max = max; }
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard l(stare_->mu);
      if (stare_->active >= stare_->max) {
        stare_->coada.push_back(std::move(fn));
        return;
      }
      ++stare_->active;
    }
    // The state outlives the queue: the server drops the queue while threads still run.
    auto stare = stare_;
    try {
      std::thread([stare, fn = std::move(fn)]() mutable {
        ruleaza(*stare, std::move(fn));
      }).detach();
    } catch (const std::exception&) {
      // No thread left: the connection waits for one of the running threads.
      std::lock_guard l(stare_->mu);
      --stare_->active;
      stare_->coada.push_back(std::move(fn));
    }
  }
  void shutdown() override {}

 private:
  struct Stare {
    std::mutex mu;
    std::size_t max = 0;
    std::size_t active = 0;
    std::deque<std::function<void()>> coada;
  };
  static void ruleaza(Stare& stare, std::function<void()> fn) {
    while (true) {
      fn();
      std::lock_guard l(stare.mu);
      if (stare.coada.empty()) {
        --stare.active;
        return;
      }
      fn = std::move(stare.coada.front());
      stare.coada.pop_front();
    }
  }
  std::shared_ptr<Stare> stare_;
};

// A connected event stream: events wait here until its connection thread writes them.
struct Abonat {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<EvenimentPastrat> coada;
  bool inchis = false;
  uint64_t ultimScris = 0;  // the id of the last event written to the client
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
  // Every event gets the next id and a place in the ring, then goes to every connected stream.
  void Emite(const std::string& nume, const std::string& date) override {
    std::lock_guard l(mu_);
    uint64_t id = inel_.ultimId() + 1;
    std::string text = "id: " + std::to_string(id) + "\nevent: " + nume +
                       "\ndata: " + (date.empty() ? "null" : date) + "\n\n";
    for (const auto& a : abonati_) {
      std::lock_guard la(a->mu);
      a->coada.push_back({id, text});
      a->cv.notify_one();
    }
    inel_.adauga(std::move(text));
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

  // A new stream. With the id of the last event its client saw (Last-Event-ID), it first gets
  // every kept event after that; without one, the events emitted while no stream was connected
  // (none when another stream is connected now).
  std::shared_ptr<Abonat> aboneaza(std::optional<uint64_t> ultimVazut) {
    auto a = std::make_shared<Abonat>();
    std::lock_guard l(mu_);
    if (oprit_) a->inchis = true;
    uint64_t de = ultimVazut ? *ultimVazut : abonati_.empty() ? faraAbonatDupa_ : inel_.ultimId();
    for (auto& e : inel_.dupa(de)) a->coada.push_back(std::move(e));
    a->ultimScris = de;
    abonati_.insert(a);
    return a;
  }
  void dezaboneaza(const std::shared_ptr<Abonat>& a) {
    std::lock_guard l(mu_);
    abonati_.erase(a);
    if (abonati_.empty()) {
      std::lock_guard la(a->mu);
      faraAbonatDupa_ = a->ultimScris;
    }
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
  InelEvenimente inel_;
  // The last event written before the last stream went away: a stream that connects later
  // without Last-Event-ID starts after it.
  uint64_t faraAbonatDupa_ = 0;
  bool oprit_ = false;
};

void eroareJson(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(jsonText(Json{{"eroare", text}}), "application/json; charset=utf-8");
}

// The largest call body read; a larger one is refused before it is read.
constexpr std::size_t maxCorp = 16u << 20;
// Connections served at once; more wait in line.
constexpr std::size_t maxConexiuni = 64;

// A refusal decided from the request head alone: the body (if any) is never read.
httplib::Server::HandlerResponse refuza(httplib::Response& res, int status,
                                        const std::string& text) {
  eroareJson(res, status, text);
  return httplib::Server::HandlerResponse::Handled;
}

// The body length the head announces: nullopt for none, SIZE_MAX for a value that is not a
// plain number.
std::optional<std::size_t> lungimeAnuntata(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  const std::string v = req.get_header_value("Content-Length");
  if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos)
    return SIZE_MAX;
  return static_cast<std::size_t>(std::stoull(v));
}

// The id in a Last-Event-ID header, when it holds a plain number.
std::optional<uint64_t> ultimIdVazut(const httplib::Request& req) {
  const std::string v = req.get_header_value("Last-Event-ID");
  if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(v);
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
  svr->new_task_queue = [] { return new FireLimitate(maxConexiuni); };
  svr->set_payload_max_length(maxCorp);
  // One request per connection. A refused request's body is never read, and this library would
  // otherwise read it as the next request on the same connection (a line of any length held in
  // memory); a new loopback connection per call costs next to nothing.
  svr->set_keep_alive_max_count(1);

  int port = optiuni.port;
  if (port == 0) {
    port = svr->bind_to_any_port("127.0.0.1");
    if (port <= 0) return Eroare{"nu pot asculta pe 127.0.0.1"};
  } else if (!svr->bind_to_port("127.0.0.1", port)) {
    return Eroare{"nu pot asculta pe 127.0.0.1:" + std::to_string(port)};
  }
  const std::string gazda1 = "127.0.0.1:" + std::to_string(port);
  const std::string gazda2 = "localhost:" + std::to_string(port);
  const std::string autorizare = "Bearer " + token;

  // Everything that can be decided from the request head is decided here, before a byte of the
  // body is read: the Host (a page of another site that the browser sends here under a rebound
  // name), the token, and the announced size. Only an authorised call may send a body.
  auto verificaCapul = [=](const httplib::Request& req, httplib::Response& res) {
    auto host = req.get_header_value("Host");
    if (host != gazda1 && host != gazda2) return refuza(res, 403, "gazdă nepermisă: " + host);
    const bool api = req.path.rfind("/api/", 0) == 0;
    if (req.method == "GET" || req.method == "HEAD") {
      if (req.path == "/api/evenimente" && !egaleConstant(req.get_param_value("token"), token))
        return refuza(res, 401, "token lipsă sau greșit");
      // Such a body would be read as the next request on this connection.
      auto lungime = lungimeAnuntata(req);
      if (req.has_header("Transfer-Encoding") || (lungime && *lungime > 0))
        return refuza(res, 400, "cerere cu corp nepermis");
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (req.method != "POST" || !api) return refuza(res, 404, "nu există: " + req.path);
    if (!egaleConstant(req.get_header_value("Authorization"), autorizare))
      return refuza(res, 401, "token lipsă sau greșit");
    auto lungime = lungimeAnuntata(req);
    if (lungime && *lungime > maxCorp) return refuza(res, 413, "cerere prea mare");
    if (!lungime && !req.has_header("Transfer-Encoding"))
      return refuza(res, 411, "lipsește lungimea cererii");
    return httplib::Server::HandlerResponse::Unhandled;
  };
  svr->set_pre_routing_handler(verificaCapul);
  // A client that waits for "100 Continue" before sending its body gets the refusal instead.
  svr->set_expect_100_continue_handler([=](const httplib::Request& req, httplib::Response& res) {
    return verificaCapul(req, res) == httplib::Server::HandlerResponse::Handled ? res.status : 100;
  });
  // Every answer, refusals and the server's own errors included.
  svr->set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
  });

  // The body is read here, never past the limit (a chunked body announces no size).
  auto apel = optiuni.apel;
  svr->Post(R"(/api/([^/]+))", [=](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& cititor) {
    std::string corp;
    bool preaMare = false;
    bool citit = cititor([&](const char* d, size_t n) {
      if (corp.size() + n > maxCorp) {
        preaMare = true;
        return false;
      }
      corp.append(d, n);
      return true;
    });
    if (preaMare) {
      refuza(res, 413, "cerere prea mare");
      return;
    }
    if (!citit) {
      refuza(res, 400, "corpul cererii nu a putut fi citit");
      return;
    }
    const std::string op = req.matches[1];
    if (op == operatiaGata) return res.set_content("null", "application/json");
    RaspunsApel r = apel(op, citesteJson(corp));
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
    auto abonat = invelis->aboneaza(ultimIdVazut(req));
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Accel-Buffering", "no");
    auto primul = std::make_shared<bool>(true);
    res.set_chunked_content_provider(
        "text/event-stream",
        [abonat, primul](size_t, httplib::DataSink& sink) {
          if (*primul) {
            // Tells the client at once that it is subscribed, and to come back within a second
            // when the stream breaks.
            *primul = false;
            static constexpr std::string_view salut = ": conectat\nretry: 1000\n\n";
            return sink.write(salut.data(), salut.size());
          }
          std::deque<EvenimentPastrat> lot;
          {
            std::unique_lock l(abonat->mu);
            abonat->cv.wait_for(l, std::chrono::seconds(15),
                                [&] { return abonat->inchis || !abonat->coada.empty(); });
            if (abonat->inchis) return false;
            lot.swap(abonat->coada);
          }
          if (lot.empty()) return sink.write(": ping\n\n", 8);  // notices a closed client
          std::string text;
          for (auto& e : lot) text += e.text;
          if (!sink.write(text.data(), text.size())) return false;
          std::lock_guard l(abonat->mu);
          abonat->ultimScris = lot.back().id;
          return true;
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
    res.set_header("Referrer-Policy", "no-referrer");  // the first address holds the token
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
