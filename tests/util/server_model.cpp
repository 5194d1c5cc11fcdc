/*
 * A fake model server built on cpp-httplib. Every request, of any method, goes through serveste,
 * which records it and asks alege for a RaspunsModel. It then writes that answer whole, as a
 * chunked stream, or under a Content-Length it never reaches. The flux functions build the stream
 * lines that raspunsText and raspunsApeluri assemble. Stare keeps the queue, handlers and request
 * log under one mutex shared by the test thread and the server thread, while the held-open
 * counters are atomics.
 */
#include "util/server_model.h"

#include <httplib.h>

#include <strings.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

std::string CerereModel::antet(std::string_view nume) const {
  for (const auto& [cheie, valoare] : antete) {
    // Comparing lengths first makes strncasecmp cover the whole name, so a header that merely
    // starts with `nume` does not match.
    if (cheie.size() == nume.size() && strncasecmp(cheie.data(), nume.data(), nume.size()) == 0)
      return valoare;
  }
  return {};
}

namespace flux {

std::string linie(std::string_view payload) {
  std::string l = "data: ";
  l += payload;
  l += "\n\n";
  return l;
}

std::string bucata(const Json& alegeri, const Json& usage) {
  Json b;
  b["choices"] = alegeri;
  b["created"] = 1765790000;
  b["id"] = "chatcmpl-fals";
  b["model"] = "model-fals";
  b["system_fingerprint"] = "b0000-fals";
  b["object"] = "chat.completion.chunk";
  if (!usage.is_null()) b["usage"] = usage;
  return linie(jsonText(b));
}

namespace {
// finish_reason defaults to JSON null, as on every chunk except the closing one.
std::string cuDelta(Json delta, const Json& motiv = nullptr) {
  Json alegere;
  alegere["finish_reason"] = motiv;
  alegere["index"] = 0;
  alegere["delta"] = std::move(delta);
  return bucata(Json::array({alegere}));
}
}  // namespace

std::string rol() {
  return cuDelta(Json{{"role", "assistant"}, {"content", nullptr}});
}

std::string text(std::string_view b) {
  return cuDelta(Json{{"content", std::string(b)}});
}

std::string gandire(std::string_view b) {
  return cuDelta(Json{{"reasoning_content", std::string(b)}});
}

std::string apeluri(const std::vector<Fragment>& fragmente) {
  Json lista = Json::array();
  for (const auto& f : fragmente) {
    Json a = Json::object();
    if (f.index >= 0) a["index"] = f.index;
    if (!f.id.empty()) {
      a["id"] = f.id;
      a["type"] = "function";
    }
    Json functie = Json::object();
    if (!f.nume.empty()) functie["name"] = f.nume;
    if (f.argumente) functie["arguments"] = *f.argumente;
    a["function"] = functie;
    lista.push_back(a);
  }
  return cuDelta(Json{{"tool_calls", lista}});
}

namespace {
// `linie` with the string "@brut@" replaced by `sirJson`, written verbatim between its quotes.
std::string cuSirBrut(const std::string& linie, std::string_view sirJson) {
  std::string rez = linie;
  const std::string semn = "\"@brut@\"";
  rez.replace(rez.find(semn), semn.size(), "\"" + std::string(sirJson) + "\"");
  return rez;
}
}  // namespace

std::string textBrut(std::string_view sirJson) {
  return cuSirBrut(text("@brut@"), sirJson);
}

std::string gandireBrut(std::string_view sirJson) {
  return cuSirBrut(gandire("@brut@"), sirJson);
}

std::string argumenteBrut(int index, std::string_view sirJson) {
  // With an empty id and name, only "index" and "arguments" reach this fragment.
  return cuSirBrut(apeluri({{index, "", "", std::string("@brut@")}}), sirJson);
}

std::string sfarsit(std::string_view motiv) {
  return cuDelta(Json::object(), Json(std::string(motiv)));
}

std::string usage(int64_t prompt, int64_t completare) {
  return bucata(Json::array(), Json{{"completion_tokens", completare},
                                    {"prompt_tokens", prompt},
                                    {"total_tokens", prompt + completare}});
}

std::string done() {
  return "data: [DONE]\n\n";
}

}  // namespace flux

RaspunsModel raspunsText(const std::vector<std::string>& bucati, int64_t prompt,
                         int64_t completare) {
  RaspunsModel r;
  r.bucati.push_back(flux::rol());
  for (const auto& b : bucati) r.bucati.push_back(flux::text(b));
  r.bucati.push_back(flux::sfarsit("stop"));
  if (prompt != 0 || completare != 0) r.bucati.push_back(flux::usage(prompt, completare));
  r.bucati.push_back(flux::done());
  return r;
}

RaspunsModel raspunsApeluri(const std::vector<ApelScriptat>& apeluri, std::string_view text) {
  // Static and atomic, so generated ids keep counting across every answer built in the test
  // program and never repeat, even across threads.
  static std::atomic<int> contor{0};
  RaspunsModel r;
  r.bucati.push_back(flux::rol());
  if (!text.empty()) r.bucati.push_back(flux::text(text));
  int index = 0;
  for (const auto& a : apeluri) {
    std::string id = a.id.empty() ? "call_" + std::to_string(++contor) : a.id;
    // Indexes count from 0 within this answer. The first fragment names the call with an empty
    // arguments string, and the second carries the arguments.
    r.bucati.push_back(flux::apeluri({{index, id, a.nume, std::string()}}));
    r.bucati.push_back(flux::apeluri({{index, "", "", a.argumente}}));
    ++index;
  }
  r.bucati.push_back(flux::sfarsit("tool_calls"));
  r.bucati.push_back(flux::done());
  return r;
}

RaspunsModel raspunsStatus(int status, std::string corp, std::string tip) {
  RaspunsModel r;
  r.status = status;
  r.tip = std::move(tip);
  // Sent whole with a Content-Length; an empty corp leaves no pieces at all.
  r.fragmentat = false;
  if (!corp.empty()) r.bucati.push_back(std::move(corp));
  return r;
}

struct ServerModel::Stare {
  httplib::Server server;
  std::thread fir;
  int port = 0;
  mutable std::mutex mu;
  std::deque<RaspunsModel> coada;
  Handler laCerere;
  std::optional<RaspunsModel> modele;
  std::map<std::string, Handler> rute;
  std::vector<CerereModel> primite;
  std::atomic<int> tinute{0}, inchideri{0};

  // Priority: an exact extra route first, then for chat the queued answers, the laCerere handler,
  // then a default text. /v1/models uses its override or a one-model list, and anything else gets
  // a 404.
  RaspunsModel alege(const CerereModel& c) {
    Handler h;
    {
      std::lock_guard<std::mutex> lock(mu);
      // Logged before routing, so 404s and handler-served requests also appear in toate().
      primite.push_back(c);
      if (auto it = rute.find(c.cale); it != rute.end()) {
        h = it->second;
      } else if (c.cale == "/v1/chat/completions") {
        if (!coada.empty()) {
          RaspunsModel r = std::move(coada.front());
          coada.pop_front();
          return r;
        }
        h = laCerere;
        if (!h) return raspunsText({"Răspuns ", "implicit."});
      } else if (c.cale == "/v1/models") {
        if (modele) return *modele;
        RaspunsModel r = raspunsStatus(
            200,
            R"({"object":"list","data":[{"id":"model-fals","object":"model","owned_by":"llamacpp"}]})",
            "application/json");
        return r;
      } else {
        return raspunsStatus(404, "nu exista", "text/plain");
      }
    }
    // The handler runs after the lock is released, so it may itself call adauga, ruta or cereri
    // without deadlocking on mu.
    return h(c);
  }

  void serveste(const httplib::Request& req, httplib::Response& res) {
    CerereModel c;
    c.metoda = req.method;
    c.cale = req.path;
    c.tinta = req.target;
    c.corp = req.body;
    for (const auto& [k, v] : req.headers) c.antete.emplace_back(k, v);
    // Held by shared_ptr because the content providers below run after serveste returns and must
    // keep the answer alive.
    auto r = std::make_shared<RaspunsModel>(alege(c));
    res.status = r->status;
    for (const auto& [k, v] : r->antete) res.set_header(k, v);
    // With nothing to stream, cut or stall, the pieces are joined into one body.
    if (!r->fragmentat && !r->taiat && r->pauza.count() == 0) {
      std::string corp;
      for (const auto& b : r->bucati) corp += b;
      // An empty 204 gets no content at all, while any other status, even with an empty body, gets
      // its Content-Type set.
      if (!corp.empty() || r->status != 204) res.set_content(corp, r->tip);
      return;
    }
    // httplib calls the chunked provider repeatedly; urmator remembers across calls which piece
    // comes next, and each call sends one piece.
    auto urmator = std::make_shared<std::size_t>(0);
    auto scrie = [this, r, urmator](std::size_t, httplib::DataSink& sink) {
      if (*urmator < r->bucati.size()) {
        const std::string& b = r->bucati[(*urmator)++];
        // Large pieces go out in slices so that one write never holds the whole body.
        constexpr std::size_t felie = 1 << 20;
        for (std::size_t i = 0; i < b.size(); i += felie) {
          if (!sink.write(b.data() + i, std::min(felie, b.size() - i))) return false;
        }
        return true;
      }
      // Returning false makes httplib drop the connection, so the stall ends in a cut body rather
      // than a clean end.
      if (r->pauza.count() > 0) {
        std::this_thread::sleep_for(r->pauza);
        return false;
      }
      if (r->taiat) return false;  // the server drops the connection without the final chunk
      if (r->tineDeschis) {
        ++tinute;
        constexpr std::string_view comentariu = ":\n\n";
        // 600 rounds of 100 ms cap the hold at about a minute, after which the stream ends
        // normally.
        for (int i = 0; i < 600; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (!sink.write(comentariu.data(), comentariu.size())) {
            ++inchideri;
            return false;
          }
        }
      }
      // Sends the final zero-length chunk, the clean end of the stream.
      sink.done();
      return true;
    };
    if (r->fragmentat) {
      res.set_chunked_content_provider(r->tip, scrie);
    } else {
      // A length larger than what is sent: the connection drops before the body is complete.
      std::size_t total = 1;
      // This is where the extra byte comes from: pieces of 10 and 5 bytes declare 16 but send 15,
      // so the body always comes up short.
      for (const auto& b : r->bucati) total += b.size();
      auto trimis = std::make_shared<bool>(false);
      res.set_content_provider(total, r->tip,
                               [r, trimis](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 // httplib calls again for the missing byte, and refusing that
                                 // second call drops the connection.
                                 if (*trimis) return false;
                                 *trimis = true;
                                 for (const auto& b : r->bucati)
                                   if (!sink.write(b.data(), b.size())) return false;
                                 if (r->pauza.count() > 0) {
                                   std::this_thread::sleep_for(r->pauza);
                                   return false;
                                 }
                                 return true;
                               });
    }
  }
};

ServerModel::ServerModel(int port) : s_(std::make_unique<Stare>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    s_->serveste(req, res);
  };
  // The pattern ".*" catches every path, so routing is decided by alege rather than by httplib.
  s_->server.Get(".*", handler);
  s_->server.Post(".*", handler);
  s_->server.Put(".*", handler);
  s_->server.Delete(".*", handler);
  s_->server.set_keep_alive_max_count(1000);
  if (port == 0) {
    s_->port = s_->server.bind_to_any_port("127.0.0.1");
  } else {
    // -1 marks a failed bind so that the check below aborts.
    s_->port = s_->server.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (s_->port <= 0) {
    std::fprintf(stderr, "serverul model fals nu poate asculta pe 127.0.0.1\n");
    std::abort();
  }
  // The server runs on its own thread, so handlers and providers run off the test's thread.
  s_->fir = std::thread([this] { s_->server.listen_after_bind(); });
  // listen_after_bind is accepting as soon as the socket is bound; the wait only makes
  // is_running() true for whoever checks it.
  while (!s_->server.is_running()) std::this_thread::yield();
}

ServerModel::~ServerModel() {
  s_->server.stop();
  if (s_->fir.joinable()) s_->fir.join();
}

int ServerModel::port() const {
  return s_->port;
}

std::string ServerModel::adresa() const {
  return "http://127.0.0.1:" + std::to_string(s_->port);
}

void ServerModel::adauga(RaspunsModel raspuns) {
  std::lock_guard<std::mutex> lock(s_->mu);
  s_->coada.push_back(std::move(raspuns));
}

void ServerModel::laCerere(Handler handler) {
  std::lock_guard<std::mutex> lock(s_->mu);
  s_->laCerere = std::move(handler);
}

void ServerModel::modele(RaspunsModel raspuns) {
  std::lock_guard<std::mutex> lock(s_->mu);
  s_->modele = std::move(raspuns);
}

void ServerModel::ruta(const std::string& cale, Handler handler) {
  std::lock_guard<std::mutex> lock(s_->mu);
  s_->rute[cale] = std::move(handler);
}

std::vector<std::string> ServerModel::cereri() const {
  std::lock_guard<std::mutex> lock(s_->mu);
  std::vector<std::string> corpuri;
  for (const auto& c : s_->primite)
    if (c.cale == "/v1/chat/completions") corpuri.push_back(c.corp);
  return corpuri;
}

int ServerModel::tinute() const {
  return s_->tinute.load();
}

int ServerModel::inchideri() const {
  return s_->inchideri.load();
}

std::vector<CerereModel> ServerModel::toate() const {
  std::lock_guard<std::mutex> lock(s_->mu);
  return s_->primite;
}
