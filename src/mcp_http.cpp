// The Streamable HTTP transport: every message is a POST whose answer is JSON or an event
// stream, a GET stream carries the server's own messages, a stream cut short is resumed with
// Last-Event-ID after the server's retry delay, and the session is deleted at the end.
//
// It drives libcurl itself rather than through ClientHTTP: it needs the answer's headers
// (Content-Type, Mcp-Session-Id), DELETE, and long streams that closing must cut at once.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "mcp.h"
#include "mcp_transport.h"
#include "platforma/http.h"

namespace {

using Ceas = std::chrono::steady_clock;

constexpr std::size_t corpMaxim = 64 * 1024 * 1024;
constexpr long conectareMaxima = 10;  // seconds
constexpr auto retryImplicit = std::chrono::milliseconds(1000);
constexpr auto durataCerereMaxima = std::chrono::minutes(11);  // past the longest tool call
constexpr int reluariMaxime = 5;  // failed resumptions of one stream before it is given up
constexpr int codTransport = -32000;

std::string litereMici(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
  return r;
}

// One server-sent event being assembled, and the stream's resumption state.
struct FluxSSE {
  std::string date, tip, rest;
  bool areDate = false;
  std::string ultimulId;
  std::optional<std::chrono::milliseconds> retry;

  // Feeds bytes; `laEveniment` gets the data of each complete "message" event.
  template <typename F>
  void adauga(std::string_view bloc, F&& laEveniment) {
    rest.append(bloc);
    std::size_t inceput = 0;
    for (auto nl = rest.find('\n'); nl != std::string::npos; nl = rest.find('\n', inceput)) {
      std::string_view linie(rest.data() + inceput, nl - inceput);
      inceput = nl + 1;
      if (!linie.empty() && linie.back() == '\r') linie.remove_suffix(1);
      linieSSE(linie, laEveniment);
    }
    rest.erase(0, inceput);
  }

  template <typename F>
  void linieSSE(std::string_view linie, F&& laEveniment) {
    if (linie.empty()) {
      if (areDate && (tip.empty() || tip == "message")) laEveniment(date);
      date.clear();
      tip.clear();
      areDate = false;
      return;
    }
    if (linie.front() == ':') return;
    auto doua = linie.find(':');
    std::string_view camp = linie.substr(0, doua);
    std::string_view valoare =
        doua == std::string_view::npos ? std::string_view() : linie.substr(doua + 1);
    if (!valoare.empty() && valoare.front() == ' ') valoare.remove_prefix(1);
    if (camp == "data") {
      if (areDate) date += '\n';
      date.append(valoare);
      areDate = true;
    } else if (camp == "event") {
      tip = std::string(valoare);
    } else if (camp == "id") {
      if (valoare.find('\0') == std::string_view::npos) ultimulId = std::string(valoare);
    } else if (camp == "retry") {
      if (!valoare.empty() &&
          std::all_of(valoare.begin(), valoare.end(), [](char c) { return c >= '0' && c <= '9'; }))
        retry = std::chrono::milliseconds(std::stoll(std::string(valoare.substr(0, 9))));
    }
  }
};

class TransportHTTP;

// One HTTP exchange with the server, its answer handled as it arrives.
struct Schimb {
  TransportHTTP* t = nullptr;
  long status = 0;
  std::string tipContinut, sesiune;
  std::string corp;  // a JSON answer
  bool depasit = false;
  bool post = false;  // only a POST's answer (to initialize) may open the session
  FluxSSE* flux = nullptr;
  std::optional<int64_t> idCerere;  // the request whose answer this exchange may carry
  bool raspunsPrimit = false;
};

class TransportHTTP final : public TransportCuApeluri {
 public:
  explicit TransportHTTP(std::string url) : url_(std::move(url)) {}
  ~TransportHTTP() override { Inchide(); }

  Rezultat<void> porneste() override {
    const bool schemaBuna = url_.starts_with("http://") || url_.starts_with("https://");
    if (!schemaBuna) return Eroare{"adresa serverului trebuie să fie http:// sau https://"};
    return ClientHTTP::VerificaAdresa(url_);
  }

  Rezultat<void> Trimite(const Json& mesaj) override {
    const bool esteCerere = mesaj.contains("method") && mesaj.contains("id");
    if (!esteCerere) {
      // Notifications and our answers: the server acknowledges them with 202 at once.
      FluxSSE flux;
      Schimb s;
      s.flux = &flux;
      auto r = schimb("POST", jsonText(mesaj), s, std::chrono::seconds(30));
      if (!r.ok()) return r;
      if (s.status >= 400) return Eroare{"serverul a răspuns cu HTTP " + std::to_string(s.status)};
      return {};
    }
    const int64_t id = mesaj["id"].is_number_integer() ? mesaj["id"].get<int64_t>() : 0;
    std::lock_guard l(mu_);
    if (inchis_) return Eroare{"conexiunea cu serverul s-a închis"};
    try {
      fire_.emplace_back([this, corp = jsonText(mesaj), id] { cerere(corp, id); });
    } catch (const std::exception& e) {
      return Eroare{std::string("nu pot trimite cererea: ") + e.what()};
    }
    return {};
  }

  void Initializat(const std::string& versiune, bool asculta) override {
    std::lock_guard l(mu_);
    versiune_ = versiune;
    // The GET stream only when the server says it has something to send on it.
    if (inchis_ || !asculta) return;
    try {
      fire_.emplace_back([this] { fluxGet(); });
    } catch (const std::exception&) {
      // Without the stream the server can still answer every request on its POST.
    }
  }

  void Inchide() override {
    std::vector<std::thread> fire;
    std::string sesiune;
    {
      std::lock_guard l(mu_);
      if (inchis_) return;
      inchis_ = true;
      sesiune = sesiune_;
      cv_.notify_all();
    }
    {
      std::lock_guard l(mu_);
      fire.swap(fire_);
    }
    for (auto& f : fire)
      if (f.joinable()) f.join();
    if (!sesiune.empty()) {
      // Politely, and briefly: the server forgets the session even if this fails.
      Schimb s;
      (void)schimb("DELETE", "", s, std::chrono::seconds(2), /*laInchidere=*/true);
    }
  }

  // curl's callbacks.
  static std::size_t laAntet(char* date, std::size_t m, std::size_t n, void* p) {
    auto* s = static_cast<Schimb*>(p);
    std::string_view linie(date, m * n);
    if (linie.starts_with("HTTP/")) {  // a new answer (after an interim one): start over
      s->tipContinut.clear();
      return m * n;
    }
    auto doua = linie.find(':');
    if (doua == std::string_view::npos) return m * n;
    const std::string nume = litereMici(linie.substr(0, doua));
    std::string_view valoare = linie.substr(doua + 1);
    while (!valoare.empty() && (valoare.front() == ' ' || valoare.front() == '\t'))
      valoare.remove_prefix(1);
    while (!valoare.empty() &&
           (valoare.back() == '\r' || valoare.back() == '\n' || valoare.back() == ' '))
      valoare.remove_suffix(1);
    if (nume == "content-type") s->tipContinut = litereMici(valoare);
    if (nume == "mcp-session-id") s->sesiune = std::string(valoare);
    return m * n;
  }

  static std::size_t laDate(char* date, std::size_t m, std::size_t n, void* p) {
    auto* s = static_cast<Schimb*>(p);
    std::string_view bloc(date, m * n);
    if (s->tipContinut.starts_with("text/event-stream") && s->flux != nullptr) {
      s->flux->adauga(bloc, [s](const std::string& d) { s->t->primeste(d, *s); });
      // The answer is all this exchange waited for; a server may keep the stream open after it.
      return s->idCerere && s->raspunsPrimit ? 0 : m * n;
    }
    if (s->corp.size() + bloc.size() > corpMaxim) {
      s->depasit = true;
      return 0;
    }
    s->corp.append(bloc);
    return m * n;
  }

  static int laProgres(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TransportHTTP*>(p)->inchis() ? 1 : 0;
  }

 private:
  // One message (or batch) from the server; notes whether it answers the exchange's request.
  void primeste(std::string_view text, Schimb& s) {
    retineSesiunea(s);
    Json m = citesteJson(text);
    if (m.is_discarded()) return;
    auto raspunde = [&](const Json& x) {
      return s.idCerere && x.is_object() && !x.contains("method") && x.contains("id") &&
             x["id"].is_number_integer() && x["id"].get<int64_t>() == *s.idCerere;
    };
    if (raspunde(m)) s.raspunsPrimit = true;
    if (m.is_array())
      for (const auto& x : m)
        if (raspunde(x)) s.raspunsPrimit = true;
    livreaza(std::move(m));
  }

  // Keeps the session that a POST's answer opened. Called before that answer is handed on too:
  // the client replies to it at once (notifications/initialized), and the reply must carry the
  // session, which a stream's answer would otherwise only give once the stream has ended.
  void retineSesiunea(const Schimb& s) {
    if (!s.post || s.sesiune.empty()) return;
    std::lock_guard l(mu_);
    if (sesiune_.empty()) sesiune_ = s.sesiune;
  }

  // Runs one exchange to its end. Fails only on a transport error.
  Rezultat<void> schimb(const std::string& metoda, const std::string& corp, Schimb& s,
                        std::chrono::milliseconds durata, bool laInchidere = false,
                        const std::string& ultimulId = {}) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return Eroare{"nu pot pregăti cererea HTTP"};
    std::string sesiune, versiune;
    {
      std::lock_guard l(mu_);
      sesiune = sesiune_;
      versiune = versiune_;
    }
    curl_slist* antete = nullptr;
    auto adaugaAntet = [&](const std::string& a) { antete = curl_slist_append(antete, a.c_str()); };
    if (metoda == "GET") {
      adaugaAntet("Accept: text/event-stream");
    } else if (metoda == "POST") {
      adaugaAntet("Accept: application/json, text/event-stream");
      adaugaAntet("Content-Type: application/json");
    }
    if (!sesiune.empty()) adaugaAntet("Mcp-Session-Id: " + sesiune);
    if (!versiune.empty()) adaugaAntet("MCP-Protocol-Version: " + versiune);
    if (!ultimulId.empty()) adaugaAntet("Last-Event-ID: " + ultimulId);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> paza(antete, curl_slist_free_all);
    s.t = this;
    s.post = metoda == "POST";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, antete);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, conectareMaxima);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(durata.count()));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &TransportHTTP::laAntet);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &TransportHTTP::laDate);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    if (!laInchidere) {
      curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TransportHTTP::laProgres);
      curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    }
    if (metoda == "POST") {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, corp.c_str());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corp.size()));
    } else if (metoda == "DELETE") {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE");
    }
    const CURLcode cod = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &s.status);
    retineSesiunea(s);
    if (cod != CURLE_OK && !(cod == CURLE_WRITE_ERROR && !s.depasit)) {
      if (cod == CURLE_ABORTED_BY_CALLBACK) return Eroare{"conexiunea cu serverul s-a închis"};
      return Eroare{std::string("nu pot vorbi cu serverul: ") + curl_easy_strerror(cod)};
    }
    if (s.depasit) return Eroare{"răspunsul serverului este prea mare"};
    if (!s.corp.empty() && s.tipContinut.starts_with("application/json") && s.status < 300)
      primeste(s.corp, s);
    return {};
  }

  // Delivers an error answer for request `id`, so that its caller stops waiting at once.
  void esec(int64_t id, const std::string& text) {
    livreaza(Json{
        {"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", codTransport}, {"message", text}}}});
  }

  // Waits `cat` unless the transport closes first; false when it closed.
  bool asteapta(std::chrono::milliseconds cat) {
    std::unique_lock l(mu_);
    return !cv_.wait_for(l, cat, [&] { return inchis_; });
  }

  // One request: its POST, and the resumption of its event stream until the answer comes.
  void cerere(const std::string& corp, int64_t id) {
    FluxSSE flux;
    Schimb s;
    s.flux = &flux;
    s.idCerere = id;
    auto r = schimb("POST", corp, s, durataCerereMaxima);
    if (!r.ok()) return esec(id, r.eroare());
    if (s.status >= 400) {
      std::string text = "serverul a răspuns cu HTTP " + std::to_string(s.status);
      // An error answer in JSON-RPC form says more.
      Json j = citesteJson(s.corp);
      if (!j.is_discarded() && j.is_object() && j.contains("error") && j["error"].is_object() &&
          j["error"].contains("message") && j["error"]["message"].is_string())
        text += ": " + j["error"]["message"].get<std::string>();
      return esec(id, text);
    }
    if (s.raspunsPrimit || !s.tipContinut.starts_with("text/event-stream")) {
      if (!s.raspunsPrimit && s.status != 202) esec(id, "serverul nu a trimis niciun răspuns");
      return;
    }
    // The stream ended before the answer: resume it where it stopped, after the server's delay.
    for (int incercari = 0; incercari < reluariMaxime && !s.raspunsPrimit; ++incercari) {
      if (flux.ultimulId.empty()) break;
      if (!asteapta(flux.retry.value_or(retryImplicit))) return;
      Schimb g;
      g.flux = &flux;
      g.idCerere = id;
      auto rg = schimb("GET", "", g, durataCerereMaxima, false, flux.ultimulId);
      if (g.raspunsPrimit) return;
      if (rg.ok() && g.status == 200) incercari = -1;  // a stream that worked resets the count
      if (g.status == 405 || g.status == 404) break;
    }
    if (!s.raspunsPrimit) esec(id, "fluxul serverului s-a încheiat fără răspuns");
  }

  // The stream of the server's own messages, kept open and resumed while the session lasts.
  void fluxGet() {
    FluxSSE flux;
    int esecuri = 0;
    bool primul = true;
    while (!inchis()) {
      Schimb g;
      g.flux = &flux;
      auto r = schimb("GET", "", g, std::chrono::hours(24 * 365), false, flux.ultimulId);
      if (inchis()) return;
      // A stream that opened and then broke (the server went away) is resumed like one that
      // ended; a refusal of the first one means the server offers no such stream (405).
      const bool aDeschis = g.status == 200 && g.tipContinut.starts_with("text/event-stream");
      if (aDeschis && r.ok()) {
        esecuri = 0;
      } else if (primul && !aDeschis) {
        return;
      } else if (++esecuri >= reluariMaxime) {
        termina("serverul nu mai răspunde: " +
                (r.ok() ? "HTTP " + std::to_string(g.status) : r.eroare()));
        return;
      }
      primul = false;
      if (!asteapta(flux.retry.value_or(retryImplicit))) return;
    }
  }

  const std::string url_;
  std::condition_variable cv_;  // with mu_: wakes the waits between resumptions on closing
  std::string sesiune_, versiune_;
  std::vector<std::thread> fire_;
};

}  // namespace

std::unique_ptr<TransportMCP> transportHTTP(const std::string& url) {
  return std::make_unique<TransportHTTP>(url);
}
