// One JSON-RPC 2.0 session with a tool server: our requests and their answers, the server's own
// requests (ping is answered, anything else is refused) and its notifications.
#include "mcp.h"

namespace {

using Ceas = std::chrono::steady_clock;

// -32601 is JSON-RPC's "method not found" code, sent back for every server request other than
// ping.
constexpr int codMetodaNecunoscuta = -32601;
// The oprit callback signals nothing through cv_, so asteapta wakes at least this often to
// re-check its deadlines and call it.
constexpr auto pasVerificare = std::chrono::milliseconds(200);

// The text of a JSON-RPC error object.
std::string textEroareRpc(const Json& e) {
  // A non-object error gets a fixed text, and a missing or empty message gets a fallback text. An
  // integer code is appended, so {"message":"x","code":-32602} gives "x (cod -32602)".
  if (!e.is_object()) return "eroare necunoscută de la server";
  auto m = e.find("message");
  std::string text = m != e.end() && m->is_string() ? m->get<std::string>() : std::string();
  if (text.empty()) text = "eroare de la server";
  if (auto c = e.find("code"); c != e.end() && c->is_number_integer())
    text += " (cod " + std::to_string(c->get<int64_t>()) + ")";
  return text;
}

}  // namespace

// One pending request. The waiting caller and the asteptari_ map both hold it, and laMesaj fills
// raspuns under mu_.
struct ClientMCP::Asteptare {
  std::optional<Json> raspuns;
  std::string tokenProgres;  // empty when the request asked for no progress
  // Starts when the request is created and is moved forward by each matching progress
  // notification, so the termen in asteapta counts from the last sign of life rather than from the
  // send.
  Ceas::time_point ultimulSemn = Ceas::now();
};

ClientMCP::ClientMCP(std::unique_ptr<TransportMCP> transport, TermeneMCP termene)
    : transport_(std::move(transport)), termene_(termene) {}

ClientMCP::~ClientMCP() {
  // Inchide returns at once when inchis_ is already set, so an earlier explicit close makes this a
  // no-op.
  Inchide();
}

void ClientMCP::LaSchimbareUnelte(std::function<void()> f) {
  // Set under mu_ because laMesaj reads it under mu_ on the transport's thread.
  std::lock_guard l(mu_);
  laSchimbare_ = std::move(f);
}

std::string ClientMCP::Detalii() {
  return transport_->Detalii();
}

std::string ClientMCP::Versiune() {
  std::lock_guard l(mu_);
  return versiune_;
}

void ClientMCP::laSfarsit(std::string motiv) {
  std::lock_guard l(mu_);
  // Only the first end reason is kept; notify_all makes every waiter in asteapta return the
  // disconnect error.
  if (terminat_) return;
  terminat_ = true;
  motiv_ = std::move(motiv);
  cv_.notify_all();
}

// Dispatch: arrays are handled item by item; objects without a string method are answers; those
// with a method and a non-null id are server requests; the rest are notifications.
void ClientMCP::laMesaj(Json m) {
  if (m.is_array()) {  // a batch, as older servers may send
    for (auto& parte : m) laMesaj(std::move(parte));
    return;
  }
  if (!m.is_object()) return;
  auto metoda = m.find("method");
  auto id = m.find("id");
  if (metoda == m.end() || !metoda->is_string()) {
    // An answer to one of our requests.
    if (id == m.end() || !id->is_number_integer()) return;
    std::lock_guard l(mu_);
    auto it = asteptari_.find(id->get<int64_t>());
    // An answer whose id was already erased (the caller timed out or was stopped) is dropped here.
    if (it == asteptari_.end()) return;
    it->second->raspuns = std::move(m);
    cv_.notify_all();
    return;
  }
  const std::string numeMetoda = metoda->get<std::string>();
  if (id != m.end() && !id->is_null()) {
    // A request of the server's: we answer ping and refuse everything else.
    Json raspuns = {{"jsonrpc", "2.0"}, {"id", *id}};
    if (numeMetoda == "ping")
      raspuns["result"] = Json::object();
    else
      raspuns["error"] = {{"code", codMetodaNecunoscuta},
                          {"message", "metodă nesuportată: " + numeMetoda}};
    (void)transport_->Trimite(raspuns);
    return;
  }
  if (numeMetoda == "notifications/progress") {
    auto p = m.find("params");
    if (p == m.end() || !p->is_object()) return;
    auto token = p->find("progressToken");
    if (token == p->end()) return;
    // String tokens compare as they are and any other JSON by its dump, so a numeric token 5
    // becomes "5"; Apeleaza only ever sends strings of the form "velkora-N".
    const std::string t = token->is_string() ? token->get<std::string>() : token->dump();
    std::lock_guard l(mu_);
    for (auto& [nr, a] : asteptari_)
      if (!a->tokenProgres.empty() && a->tokenProgres == t) a->ultimulSemn = Ceas::now();
    cv_.notify_all();
  } else if (numeMetoda == "notifications/tools/list_changed") {
    std::lock_guard l(mu_);
    // Once inchis_ is set, Inchide has taken or is about to take fire_, so a thread added now
    // would never be joined.
    if (inchis_ || !laSchimbare_) return;
    // Not on the transport's thread: the refresh waits for answers that this thread delivers.
    try {
      // If the thread cannot be started, this refresh is skipped.
      fire_.emplace_back(laSchimbare_);
    } catch (const std::exception&) {
    }
  }
}

// Two deadlines: termen since the last progress sign and maxim since the start. With Apeleaza's
// apel and apelMaxim, a call that keeps reporting progress may outlast apel but never apelMaxim;
// Cere passes the same value for both.
Rezultat<Json> ClientMCP::asteapta(const std::shared_ptr<Asteptare>& a,
                                   std::chrono::milliseconds termen,
                                   std::chrono::milliseconds maxim,
                                   const std::function<bool()>& oprit) {
  const auto inceput = Ceas::now();
  std::unique_lock l(mu_);
  while (true) {
    // Checked first, so an answer that arrived before a disconnect or close is still returned.
    if (a->raspuns) break;
    if (terminat_) return Eroare{"serverul s-a deconectat: " + motiv_};
    if (inchis_) return Eroare{"conexiunea cu serverul s-a închis"};
    const auto acum = Ceas::now();
    if (acum - a->ultimulSemn >= termen || acum - inceput >= maxim)
      return Eroare{"serverul nu a răspuns în timp"};
    if (oprit) {
      // oprit runs without mu_ held, so it may block or call back into the client without
      // deadlocking.
      l.unlock();
      const bool opreste = oprit();
      l.lock();
      // Apeleaza matches this exact text to decide whether to send a cancellation.
      if (opreste) return Eroare{"oprit"};
    }
    cv_.wait_for(l, pasVerificare);
  }
  const Json& r = *a->raspuns;
  // An "error" member wins even if "result" is also present.
  if (auto e = r.find("error"); e != r.end()) return Eroare{textEroareRpc(*e)};
  auto rez = r.find("result");
  if (rez == r.end()) return Eroare{"răspuns fără rezultat de la server"};
  return *rez;
}

std::string ClientMCP::motivEsec(const std::string& eroare) {
  // A write that fails usually means the server is gone: its own end says more, and comes soon.
  std::unique_lock l(mu_);
  // Waits at most 2 s for the transport's end. If it comes, its reason replaces the write error; a
  // close alone keeps the write error.
  cv_.wait_for(l, std::chrono::seconds(2), [&] { return terminat_ || inchis_; });
  if (terminat_) return "serverul s-a deconectat: " + motiv_;
  return eroare;
}

Rezultat<Json> ClientMCP::Cere(const std::string& metoda, Json parametri,
                               std::chrono::milliseconds termen) {
  auto a = std::make_shared<Asteptare>();
  int64_t id;
  {
    std::lock_guard l(mu_);
    // Ids only increase, so each is unique within the session. The entry is registered before
    // sending, so an answer that arrives before Trimite returns still finds it.
    id = urmatorul_++;
    asteptari_[id] = a;
  }
  Json m = {{"jsonrpc", "2.0"}, {"id", id}, {"method", metoda}};
  if (!parametri.is_null()) m["params"] = std::move(parametri);
  // Both branches below overwrite this placeholder.
  Rezultat<Json> r = Eroare{""};
  if (auto t = transport_->Trimite(m); !t.ok())
    r = Eroare{motivEsec(t.eroare())};
  else
    r = asteapta(a, termen, termen, {});
  std::lock_guard l(mu_);
  asteptari_.erase(id);
  return r;
}

Rezultat<void> ClientMCP::Initializeaza() {
  // The callbacks are installed before initialize is sent, so its answer can be delivered to
  // laMesaj.
  auto pornit = transport_->Porneste([this](Json m) { laMesaj(std::move(m)); },
                                     [this](std::string motiv) { laSfarsit(std::move(motiv)); });
  if (!pornit.ok()) return pornit;
  Json parametri = {{"protocolVersion", versiuneMCP},
                    {"capabilities", Json::object()},
                    {"clientInfo", {{"name", "velkora"}, {"version", VELKORA_VERSIUNE}}}};
  auto r = Cere("initialize", std::move(parametri), termene_.initializare);
  if (!r.ok()) {
    // Compares against asteapta's exact timeout text. Whole seconds come from integer division, so
    // 30000 ms shows as "30 s" and 1500 ms as "1 s".
    if (r.eroare() == "serverul nu a răspuns în timp")
      return Eroare{"serverul nu a terminat inițializarea în " +
                    std::to_string(termene_.initializare.count() / 1000) + " s"};
    return Eroare{"inițializarea a eșuat: " + r.eroare()};
  }
  std::string versiune;
  // A missing or non-string version leaves an empty string, which versiuneAcceptata then judges.
  if (auto v = r->find("protocolVersion"); r->is_object() && v != r->end() && v->is_string())
    versiune = v->get<std::string>();
  if (!versiuneAcceptata(versiune))
    return Eroare{"serverul cere versiunea de protocol „" + versiune + "”, pe care nu o știu"};
  {
    std::lock_guard l(mu_);
    versiune_ = versiune;
  }
  // True only when capabilities.tools.listChanged is literally true.
  bool asculta = false;
  if (auto c = r->find("capabilities"); c != r->end() && c->is_object())
    if (auto t = c->find("tools"); t != c->end() && t->is_object()) {
      auto lc = t->find("listChanged");
      asculta = lc != t->end() && lc->is_boolean() && lc->get<bool>();
    }
  transport_->Initializat(versiune, asculta);
  return transport_->Trimite({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
}

Rezultat<std::vector<UnealtaMCP>> ClientMCP::Unelte() {
  std::vector<UnealtaMCP> unelte;
  std::string cursor;
  // A server that keeps handing out cursors cannot keep us here forever.
  for (int pagina = 0; pagina < 1000; ++pagina) {
    Json parametri = Json::object();
    if (!cursor.empty()) parametri["cursor"] = cursor;
    auto r = Cere("tools/list", std::move(parametri), termene_.cerere);
    if (!r.ok()) return Eroare{"lista de unelte: " + r.eroare()};
    if (auto lista = r->find("tools"); r->is_object() && lista != r->end() && lista->is_array()) {
      for (const auto& t : *lista) {
        // Entries without a string name are skipped; description, schema and readOnlyHint are
        // optional and otherwise keep UnealtaMCP's defaults.
        if (!t.is_object() || !t.contains("name") || !t["name"].is_string()) continue;
        UnealtaMCP u;
        u.Nume = t["name"].get<std::string>();
        if (auto d = t.find("description"); d != t.end() && d->is_string())
          u.Descriere = d->get<std::string>();
        if (auto s = t.find("inputSchema"); s != t.end() && s->is_object()) u.Schema = *s;
        if (auto an = t.find("annotations"); an != t.end() && an->is_object())
          if (auto ro = an->find("readOnlyHint"); ro != an->end() && ro->is_boolean())
            u.DoarCitire = ro->get<bool>();
        unelte.push_back(std::move(u));
      }
    }
    auto urm = r->find("nextCursor");
    // A missing, non-string or empty nextCursor ends the listing.
    if (!r->is_object() || urm == r->end() || !urm->is_string() || urm->get<std::string>().empty())
      return unelte;
    cursor = urm->get<std::string>();
  }
  return unelte;
}

Rezultat<Json> ClientMCP::Apeleaza(const std::string& unealta, const Json& argumente,
                                   const std::function<bool()>& oprit) {
  auto a = std::make_shared<Asteptare>();
  int64_t id;
  {
    std::lock_guard l(mu_);
    id = urmatorul_++;
    // Built from the unique id, so each call has its own token for laMesaj to match progress
    // against.
    a->tokenProgres = "velkora-" + std::to_string(id);
    asteptari_[id] = a;
  }
  Json m = {{"jsonrpc", "2.0"},
            {"id", id},
            {"method", "tools/call"},
            {"params",
             {{"name", unealta},
              {"arguments", argumente.is_object() ? argumente : Json::object()},
              {"_meta", {{"progressToken", a->tokenProgres}}}}}};
  Rezultat<Json> r = Eroare{""};
  if (auto t = transport_->Trimite(m); !t.ok())
    r = Eroare{motivEsec(t.eroare())};
  else
    r = asteapta(a, termene_.apel, termene_.apelMaxim, oprit);
  {
    std::lock_guard l(mu_);
    asteptari_.erase(id);
  }
  // Sent only after a stop or a timeout, not after a server error or a disconnect. The entry is
  // already erased, so a late answer is dropped.
  if (!r.ok() && (r.eroare() == "oprit" || r.eroare() == "serverul nu a răspuns în timp")) {
    // The server may stop its work; a late answer is dropped.
    (void)transport_->Trimite({{"jsonrpc", "2.0"},
                               {"method", "notifications/cancelled"},
                               {"params", {{"requestId", id}, {"reason", r.eroare()}}}});
  }
  return r;
}

bool ClientMCP::AsteaptaSfarsit(std::chrono::milliseconds cat, std::string& motiv) {
  std::unique_lock l(mu_);
  // Returns false on timeout. On true, motiv is empty if only Inchide ended the session.
  if (!cv_.wait_for(l, cat, [&] { return terminat_ || inchis_; })) return false;
  motiv = motiv_;
  return true;
}

void ClientMCP::Inchide() {
  std::vector<std::thread> fire;
  {
    std::lock_guard l(mu_);
    if (inchis_) return;
    // Waiters are woken before the transport closes, so they return at once rather than waiting
    // for its end.
    inchis_ = true;
    cv_.notify_all();
  }
  transport_->Inchide();
  {
    std::lock_guard l(mu_);
    // Joined outside mu_, because refresh threads may need mu_ (Versiune, Cere) to finish.
    fire.swap(fire_);
  }
  for (auto& f : fire)
    if (f.joinable()) f.join();
}
