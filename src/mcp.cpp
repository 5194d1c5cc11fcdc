// The servers: one background task per active server that connects, lists its tools, waits and
// reconnects; the tools they offer; and the bridge's operations on the stored servers.
#include <algorithm>

#include "mcp.h"
#include "platforma/http.h"

namespace {

using Ceas = std::chrono::steady_clock;

// Ceiling for the reconnect delay of a stdio server, which starts at one second and doubles after
// each failed session: 1, 2, 4, 8, 16, 32, then 60 (doubling 32 s gives 64 s, and the cap brings
// it to 60 s).
constexpr auto intarziereMaxima = std::chrono::seconds(60);
// A connection that lasted this long starts the back-off from one second again.
constexpr auto legaturaStabila = std::chrono::seconds(60);

// Accepts 1 to 32 characters, each a lower-case ASCII letter or digit, with '-' allowed anywhere
// but first: "git-2" passes, while "-x", "Git" and a 33-character name fail.
bool numeValid(std::string_view nume) {
  if (nume.empty() || nume.size() > 32) return false;
  for (std::size_t i = 0; i < nume.size(); ++i) {
    const char c = nume[i];
    const bool literaCifra = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!literaCifra && (i == 0 || c != '-')) return false;
  }
  return true;
}

// The details go on their own line, and only when there are any.
std::string cuDetalii(std::string text, const std::string& detalii) {
  if (!detalii.empty()) text += "\n" + detalii;
  return text;
}

}  // namespace

// One started server, held at once by legaturi_, by its own thread and by tool lookups. Removing
// it from the map therefore does not free it while a call or the thread still holds it. Lock order
// everywhere is the manager's mu_ before this mu, never the reverse.
struct ManagerMCP::Legatura {
  ServerMCP server;
  std::mutex mu;  // everything below
  std::condition_variable cv;
  bool oprita = false;
  StareMCP stare{"pornire", "", {}};
  std::vector<UnealtaMCP> unelte;      // the server's own list, in its order
  std::vector<std::string> numeModel;  // the names the model sees, one per tool (by reface)
  std::shared_ptr<ClientMCP> client;   // while a session exists
  std::thread fir;
};

// A tool found by its model name, with its connection kept alive for the length of a call.
struct ManagerMCP::UnealtaOferita {
  std::shared_ptr<Legatura> legatura;
  UnealtaMCP unealta;
};

Json inJson(const ServerMCP& s, const StareMCP& stare) {
  Json j = Json::object();
  j["id"] = s.ID;
  j["nume"] = s.Nume;
  j["tip"] = s.Tip;
  j["tinta"] = s.Tinta;
  j["activ"] = s.Activ;
  j["stare"] = stare.Stare;
  j["detalii"] = stare.Detalii;
  j["unelte"] = stare.Unelte;
  return j;
}

ManagerMCP::ManagerMCP(std::shared_ptr<Store> store, std::function<void()> anunta,
                       TermeneMCP termene)
    : store_(std::move(store)), anunta_(std::move(anunta)), termene_(termene) {}

ManagerMCP::~ManagerMCP() {
  Opreste();
}

// If the store cannot be read, nothing starts and no error is reported. Servers that already have
// a connection are skipped by porneste.
void ManagerMCP::PornesteToate() {
  auto servere = store_->ServereMCP();
  if (!servere.ok()) return;
  for (const auto& s : *servere)
    if (s.Activ) porneste(s);
}

// The record is built before taking mu_, and the thread is created under mu_. Because of that,
// opresteLegatura, which finds the record under the same lock, always sees fir already set. A
// duplicate id or a stopping manager makes this a no-op.
void ManagerMCP::porneste(const ServerMCP& s) {
  auto l = std::make_shared<Legatura>();
  l->server = s;
  std::lock_guard g(mu_);
  if (oprit_ || legaturi_.contains(s.ID)) return;
  legaturi_[s.ID] = l;
  try {
    l->fir = std::thread([this, l] { ruleaza(l); });
  } catch (const std::exception& e) {
    // The entry stays in the map with the error state and no thread, so stopping it later just
    // removes it.
    l->stare = {"eroare", std::string("nu pot porni conexiunea: ") + e.what(), {}};
  }
}

// Each pass is one session: "pornire", a new client, initialize and tool list, "conectat", a wait
// for the transport to end, then "eroare". Every state change releases l->mu before reface,
// keeping the lock order. Only a stop or a non-stdio server leaves the loop.
void ManagerMCP::ruleaza(std::shared_ptr<Legatura> l) {
  auto intarziere = std::chrono::seconds(1);
  auto schimba = [&](StareMCP stare) {
    {
      std::lock_guard g(l->mu);
      l->stare = std::move(stare);
    }
    reface();
  };
  while (true) {
    {
      std::lock_guard g(l->mu);
      if (l->oprita) break;
    }
    schimba({"pornire", "", {}});
    auto transport =
        l->server.Tip == "http" ? transportHTTP(l->server.Tinta) : transportStdio(l->server.Tinta);
    auto client = std::make_shared<ClientMCP>(std::move(transport), termene_);
    ClientMCP* c = client.get();
    // The list is fetched without the lock. It is stored only if c is still the published client,
    // so a late notification from an ended session cannot overwrite the next session's tools.
    client->LaSchimbareUnelte([this, l, c] {
      auto unelte = c->Unelte();
      if (!unelte.ok()) return;
      {
        std::lock_guard g(l->mu);
        if (l->client.get() != c) return;
        l->unelte = std::move(*unelte);
      }
      reface();
    });
    {
      // The client is published under the lock that opresteLegatura reads it with. A stop either
      // finds this client and closes it, or has set oprita first and is seen here.
      std::lock_guard g(l->mu);
      if (l->oprita) break;
      l->client = client;
    }
    std::string eroare;
    auto init = client->Initializeaza();
    // An initialize failure is carried as the tool-list error, so one branch below handles both
    // failures.
    auto unelte =
        init.ok() ? client->Unelte() : Rezultat<std::vector<UnealtaMCP>>(Eroare{init.eroare()});
    if (unelte.ok()) {
      {
        std::lock_guard g(l->mu);
        l->unelte = std::move(*unelte);
        l->stare = {"conectat", "", {}};
      }
      reface();
      const auto inceput = Ceas::now();
      std::string motiv;
      // Waits in 500 ms slices; the loop ends only once the transport has ended, for example when
      // opresteLegatura closes the client.
      while (!client->AsteaptaSfarsit(std::chrono::milliseconds(500), motiv)) {
      }
      eroare = motiv.empty() ? std::string("conexiunea s-a închis") : motiv;
      // A session of 90 s resets the delay to 1 s, while one of 10 s keeps the doubled delay for
      // the next retry.
      if (Ceas::now() - inceput >= legaturaStabila) intarziere = std::chrono::seconds(1);
    } else {
      eroare = unelte.eroare();
    }
    {
      // Cleared before closing, so Executa and gaseste stop handing out this session's client and
      // tools.
      std::lock_guard g(l->mu);
      l->client.reset();
      l->unelte.clear();
    }
    // The transport's details are collected before Inchide and joined to the error text shown for
    // the server.
    const std::string detalii = client->Detalii();
    client->Inchide();
    {
      // A stop during the session skips the error state and any retry.
      std::lock_guard g(l->mu);
      if (l->oprita) break;
    }
    schimba({"eroare", cuDetalii(eroare, detalii), {}});
    // Only a child process is started again; an address stays in error until switched.
    if (l->server.Tip != "stdio") break;
    std::unique_lock g(l->mu);
    // The predicate makes notify_all from opresteLegatura end the wait early; true means a stop
    // was asked.
    if (l->cv.wait_for(g, intarziere, [&] { return l->oprita; })) break;
    intarziere = std::min(intarziere * 2, std::chrono::seconds(intarziereMaxima));
  }
}

// The record leaves the map first, so porneste can start the same id again and reface no longer
// names its tools. The client is closed outside the lock so a blocked AsteaptaSfarsit returns;
// then the thread is joined. An unknown id does nothing.
void ManagerMCP::opresteLegatura(const std::string& id) {
  std::shared_ptr<Legatura> l;
  {
    std::lock_guard g(mu_);
    auto it = legaturi_.find(id);
    if (it == legaturi_.end()) return;
    l = it->second;
    legaturi_.erase(it);
  }
  std::shared_ptr<ClientMCP> client;
  {
    std::lock_guard g(l->mu);
    l->oprita = true;
    client = l->client;
    l->cv.notify_all();
  }
  if (client) client->Inchide();
  if (l->fir.joinable()) l->fir.join();
  reface();
}

// oprit_ is set before collecting ids, so porneste refuses any new connection from then on. A
// second call finds the map empty.
void ManagerMCP::Opreste() {
  std::vector<std::string> iduri;
  {
    std::lock_guard g(mu_);
    oprit_ = true;
    for (const auto& [id, l] : legaturi_) iduri.push_back(id);
  }
  // Side by side, so that the program waits about two seconds at most, however many servers.
  std::vector<std::thread> fire;
  for (const auto& id : iduri) {
    try {
      fire.emplace_back([this, id] { opresteLegatura(id); });
    } catch (const std::exception&) {
      // If no thread can be made, this connection is stopped inline instead.
      opresteLegatura(id);
    }
  }
  for (auto& f : fire) f.join();
}

// Tool names are handed out in server-name order, so collisions resolve the same way each time.
// When two names cut to the same 64 bytes, the tool of the alphabetically first server keeps the
// plain name and the other gets "_2". anunta_ runs after mu_ is released.
void ManagerMCP::reface() {
  {
    std::lock_guard g(mu_);
    std::vector<std::shared_ptr<Legatura>> dupaNume;
    for (const auto& [id, l] : legaturi_) dupaNume.push_back(l);
    std::sort(dupaNume.begin(), dupaNume.end(),
              [](const auto& a, const auto& b) { return a->server.Nume < b->server.Nume; });
    std::set<std::string> folosite;
    for (const auto& l : dupaNume) {
      std::lock_guard gl(l->mu);
      l->numeModel.clear();
      for (const auto& u : l->unelte)
        l->numeModel.push_back(numeUnealtaMCP(l->server.Nume, u.Nume, folosite));
      l->stare.Unelte = l->numeModel;
    }
  }
  if (anunta_) anunta_();
}

// Lists every stored server, including inactive ones. A server without a connection gets
// StareMCP's default "oprit".
Rezultat<Json> ManagerMCP::Lista() {
  auto servere = store_->ServereMCP();
  if (!servere.ok()) return Eroare{servere.eroare()};
  Json lista = Json::array();
  for (const auto& s : *servere) {
    StareMCP stare;
    std::shared_ptr<Legatura> l;
    {
      std::lock_guard g(mu_);
      if (auto it = legaturi_.find(s.ID); it != legaturi_.end()) l = it->second;
    }
    if (l) {
      std::lock_guard g(l->mu);
      stare = l->stare;
    }
    lista.push_back(inJson(s, stare));
  }
  return lista;
}

Rezultat<Json> ManagerMCP::Adauga(const std::string& nume, const std::string& tip,
                                  const std::string& tinta) {
  if (!numeValid(nume))
    return Eroare{
        "numele serverului are 1–32 de caractere: litere mici, cifre și „-”, începând cu o "
        "literă sau o cifră"};
  if (tip != "stdio" && tip != "http") return Eroare{"tipul serverului este „stdio” sau „http”"};
  if (doarSpatii(tinta))
    return Eroare{tip == "stdio" ? "comanda serverului lipsește" : "adresa serverului lipsește"};
  if (tip == "stdio") {
    if (auto c = imparteComanda(tinta); !c.ok()) return Eroare{c.eroare()};
  } else {
    const std::string t(taieSpatii(tinta));
    const bool schemaBuna = t.starts_with("http://") || t.starts_with("https://");
    if (!schemaBuna || !ClientHTTP::VerificaAdresa(t).ok())
      return Eroare{"adresa serverului trebuie să fie de forma http://… sau https://…"};
  }
  auto servere = store_->ServereMCP();
  if (!servere.ok()) return Eroare{servere.eroare()};
  for (const auto& s : *servere)
    if (s.Nume == nume) return Eroare{"există deja un server numit „" + nume + "”"};
  ServerMCP s;
  s.ID = uuidNou();
  s.Nume = nume;
  s.Tip = tip;
  s.Tinta = tip == "http" ? std::string(taieSpatii(tinta)) : tinta;
  s.Activ = true;
  s.Creat = Timp::Acum();
  // The server is stored before it is started, so a failed store write leaves no connection
  // behind.
  if (auto r = store_->AdaugaServerMCP(s); !r.ok()) return Eroare{r.eroare()};
  porneste(s);
  if (anunta_) anunta_();
  return inJson(s, StareMCP{"pornire", "", {}});
}

// Updates the store first, then starts or stops the connection; switching on a server that already
// runs changes nothing. The reply is the live entry from Lista, or a made-up state if Lista fails.
Rezultat<Json> ManagerMCP::Comuta(const std::string& id, bool activ) {
  auto r = store_->ComutaServerMCP(id, activ);
  if (!r.ok()) return Eroare{r.eroare()};
  if (!*r) return Eroare{"serverul nu există"};
  auto servere = store_->ServereMCP();
  if (!servere.ok()) return Eroare{servere.eroare()};
  for (const auto& s : *servere) {
    if (s.ID != id) continue;
    if (activ) {
      porneste(s);
    } else {
      opresteLegatura(id);
    }
    if (anunta_) anunta_();
    auto lista = Lista();
    if (lista.ok())
      for (const auto& j : *lista)
        if (j["id"] == id) return j;
    return inJson(s, StareMCP{activ ? "pornire" : "oprit", "", {}});
  }
  return Eroare{"serverul nu există"};
}

// The connection is stopped even when the store then fails to delete the record; the bool is the
// store's answer.
Rezultat<bool> ManagerMCP::Sterge(const std::string& id) {
  opresteLegatura(id);
  auto r = store_->StergeServerMCP(id);
  if (!r.ok()) return Eroare{r.eroare()};
  if (anunta_) anunta_();
  return *r;
}

// Only connected servers are listed, and without "scriere" access only read-only tools. Both sizes
// bound the index, because reface rebuilds numeModel only after unelte has changed.
std::vector<DefUnealta> ManagerMCP::Definitii(const std::string& acces) {
  std::vector<std::shared_ptr<Legatura>> dupaNume;
  {
    std::lock_guard g(mu_);
    for (const auto& [id, l] : legaturi_) dupaNume.push_back(l);
  }
  std::sort(dupaNume.begin(), dupaNume.end(),
            [](const auto& a, const auto& b) { return a->server.Nume < b->server.Nume; });
  std::vector<DefUnealta> lista;
  for (const auto& l : dupaNume) {
    std::lock_guard g(l->mu);
    if (l->stare.Stare != "conectat") continue;
    for (std::size_t i = 0; i < l->unelte.size() && i < l->numeModel.size(); ++i) {
      const auto& u = l->unelte[i];
      if (acces != "scriere" && !u.DoarCitire) continue;
      DefUnealta d;
      d.Function.Name = l->numeModel[i];
      d.Function.Description = "[" + l->server.Nume + "] " + u.Descriere;
      d.Function.Parameters = jsonText(u.Schema);
      lista.push_back(std::move(d));
    }
  }
  return lista;
}

std::optional<ManagerMCP::UnealtaOferita> ManagerMCP::gaseste(const std::string& nume) {
  // A name without the "mcp__" prefix cannot be an MCP tool name, so the connections are not
  // searched.
  if (!nume.starts_with("mcp__")) return std::nullopt;
  std::vector<std::shared_ptr<Legatura>> toate;
  {
    std::lock_guard g(mu_);
    for (const auto& [id, l] : legaturi_) toate.push_back(l);
  }
  for (const auto& l : toate) {
    std::lock_guard g(l->mu);
    for (std::size_t i = 0; i < l->unelte.size() && i < l->numeModel.size(); ++i)
      if (l->numeModel[i] == nume) return UnealtaOferita{l, l->unelte[i]};
  }
  return std::nullopt;
}

// An unknown name asks for no approval.
bool ManagerMCP::NecesitaAprobare(const std::string& nume) {
  auto u = gaseste(nume);
  return u && !u->unealta.DoarCitire;
}

Previzualizare ManagerMCP::Previzualizeaza(const std::string& nume, const std::string& argumente) {
  Previzualizare p;
  p.Titlu = "Unealtă MCP";
  auto u = gaseste(nume);
  p.Tinta = u ? u->legatura->server.Nume + ": " + u->unealta.Nume : nume;
  Json a = citesteJson(argumente);
  // Arguments that are not a JSON object are shown as {}, matching what Executa sends; invalid
  // UTF-8 is replaced rather than thrown on.
  if (a.is_discarded() || !a.is_object()) a = Json::object();
  p.Diff = a.dump(2, ' ', false, Json::error_handler_t::replace);
  return p;
}

// Returns false only when the name is not one of these tools; otherwise the outcome, error or stop
// included, is in rezultat. The client is copied under the lock and used without it, so a long
// call does not block the connection's state.
bool ManagerMCP::Executa(const std::string& nume, const std::string& argumente,
                         std::string& rezultat, const SemnalOprire* oprire) {
  auto u = gaseste(nume);
  if (!u) return false;
  std::shared_ptr<ClientMCP> client;
  {
    std::lock_guard g(u->legatura->mu);
    client = u->legatura->client;
  }
  if (!client) {
    rezultat = "eroare: serverul " + u->legatura->server.Nume + " nu este conectat";
    return true;
  }
  Json a = citesteJson(argumente);
  if (a.is_discarded() || !a.is_object()) a = Json::object();
  // The client looks at the flag between its short waits for the answer, so a stop ends the call
  // within one of them and the server gets notifications/cancelled.
  const auto oprit = [oprire] { return oprire != nullptr && oprire->Cerut(); };
  auto r = client->Apeleaza(u->unealta.Nume, a, oprit);
  // A failure while a stop is pending is reported as the stop text, not as the server's error.
  if (!r.ok() && oprit()) {
    rezultat = std::string(textOprit);
    return true;
  }
  rezultat = limiteaza(r.ok() ? textRezultatMCP(*r) : "eroare: " + r.eroare());
  return true;
}
