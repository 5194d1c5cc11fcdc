// The App's life (Pornire, Oprire) and the one table from operation name to handler.
#include "app.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "app_intern.h"

namespace {

// How an argument must look on the wire: its test, and its name in the error text.
struct TipArg {
  bool (*potriveste)(const Json& v);
  const char* nume;
};

bool esteHartaText(const Json& v) {
  if (!v.is_object()) return false;
  for (const auto& [cheie, valoare] : v.items())
    if (!valoare.is_string()) return false;
  return true;
}

constexpr TipArg Text{[](const Json& v) { return v.is_string(); }, "text"};
constexpr TipArg Boolean{[](const Json& v) { return v.is_boolean(); }, "boolean (true sau false)"};
constexpr TipArg HartaText{esteHartaText, "un obiect cu valori text"};

struct Operatie {
  std::vector<TipArg> argumente;
  FunctieOperatieCuSarcina* ruleaza;
};

// Adapts a handler that needs only the objects, not their ownership.
template <FunctieOperatie* F>
Rezultat<Json> simplu(const std::shared_ptr<Nucleu>& n, const Json& a) {
  return F(*n, a);
}

const std::map<std::string, Operatie, std::less<>>& tabel() {
  using namespace operatii;
  static const std::map<std::string, Operatie, std::less<>> t{
      {"Conversatii", {{}, simplu<Conversatii>}},
      {"ConversatieNoua", {{}, simplu<ConversatieNoua>}},
      {"SchimbaConversatie", {{Text, Text, Text, Text, Text}, simplu<SchimbaConversatie>}},
      {"ComutaGandirea", {{Text, Boolean}, simplu<ComutaGandirea>}},
      {"StergeConversatie", {{Text}, simplu<StergeConversatie>}},
      {"Mesaje", {{Text}, simplu<Mesaje>}},
      {"Trimite", {{Text, Text}, Trimite}},
      {"Aprobari", {{}, simplu<Aprobari>}},
      {"RaspundeAprobare", {{Text, Boolean, Text}, simplu<RaspundeAprobare>}},
      {"OpresteRaspuns", {{Text}, simplu<OpresteRaspuns>}},
      {"StareaCurenta", {{}, simplu<StareaCurenta>}},
      {"Setari", {{}, simplu<Setari>}},
      {"SalveazaSetari", {{HartaText}, simplu<SalveazaSetari>}},
      {"Surse", {{}, simplu<Surse>}},
      {"AdaugaSursa", {{Text, Text, Text, Text, Text}, AdaugaSursa}},
      {"ReindexeazaSursa", {{Text}, ReindexeazaSursa}},
      {"SchimbaSursa", {{Text, Text, Text}, simplu<SchimbaSursa>}},
      {"ComutaSursa", {{Text, Boolean}, simplu<ComutaSursa>}},
      {"StergeSursa", {{Text}, simplu<StergeSursa>}},
      {"AlegeFisier", {{}, simplu<AlegeFisier>}},
      {"AlegeFolder", {{}, simplu<AlegeFolder>}},
      {"DeschideInEditor", {{Text}, simplu<DeschideInEditor>}},
      {"ServereMCP", {{}, simplu<ServereMCP>}},
      {"AdaugaServerMCP", {{Text, Text, Text}, simplu<AdaugaServerMCP>}},
      {"ComutaServerMCP", {{Text, Boolean}, simplu<ComutaServerMCP>}},
      {"StergeServerMCP", {{Text}, simplu<StergeServerMCP>}},
  };
  return t;
}

// The Romanian reason why `argumente` do not fit the operation; "" when they do.
std::string verificaArgumente(std::string_view nume, const Operatie& op, const Json& argumente) {
  if (!argumente.is_array())
    return "argumentele operației " + std::string(nume) + " trebuie trimise ca listă JSON";
  const auto asteptate = op.argumente.size();
  if (argumente.size() != asteptate) {
    auto cate = [](std::size_t n) {
      return n == 1 ? std::string("un argument") : std::to_string(n) + " argumente";
    };
    return "operația " + std::string(nume) + " primește " +
           (asteptate == 0 ? std::string("niciun argument") : cate(asteptate)) + ", nu " +
           (argumente.empty() ? std::string("niciunul") : std::to_string(argumente.size()));
  }
  for (std::size_t i = 0; i < asteptate; ++i)
    if (!op.argumente[i].potriveste(argumente[i]))
      return "argumentul " + std::to_string(i + 1) + " al operației " + std::string(nume) +
             " trebuie să fie " + op.argumente[i].nume;
  return "";
}

}  // namespace

bool App::ExistaOperatie(std::string_view operatie) {
  return tabel().contains(operatie);
}

void App::Pornire(std::shared_ptr<Invelis> context) {
  auto deschidere = DeschideStore();
  if (deschidere.store == nullptr || !deschidere.eroare.ok()) {
    auto text =
        deschidere.eroare.ok() ? std::string("baza de date lipsește") : deschidere.eroare.eroare();
    context->Fatal("nu pot deschide baza de date: " + text);
  }
  auto n = std::make_shared<Nucleu>();
  n->ctx = context;
  n->store = deschidere.store;
  // Each default is looked at on its own, at every start; failed writes are ignored.
  if (n->store->Setare("server", "").empty())
    (void)n->store->SetSetare("server", std::string(serverImplicit));
  if (n->store->Setare("model", "").empty()) (void)n->store->SetSetare("model", kModelImplicit);

  n->poarta = std::make_unique<Poarta>();
  n->mcp = std::make_unique<ManagerMCP>(
      n->store, [ctx = n->ctx] { ctx->Emite(std::string(evenimentMCP), "null"); });
  n->exec = std::make_unique<Executor>(n->store, *n->poarta, n->mcp.get(), n->grupuri);
  n->client = std::make_unique<ClientHTTP>(timeoutModel);
  n->agent = std::make_unique<Agent>(n->store, *n->poarta, *n->exec, *n->client);
  n->indexator = std::make_unique<Indexator>(n->store);

  {
    std::lock_guard l(mu_);
    if (faza_ == Faza::Oprita) {
      (void)n->store->Inchide();
      return;
    }
    nucleu_ = n;
    faza_ = Faza::Gata;
    schimbare_.notify_all();
  }
  // Each server connects on a task of its own: a slow or broken one never delays the window.
  n->mcp->PornesteToate();
}

void App::Oprire() {
  std::shared_ptr<Nucleu> n;
  {
    std::lock_guard l(mu_);
    faza_ = Faza::Oprita;
    n = nucleu_;
    schimbare_.notify_all();
  }
  if (!n) return;
  // Every running answer stops the way OpresteRaspuns stops it and gets a moment to store what it
  // had (a stop ends it well within a second); then nothing of it is left running.
  n->raspunsuri.OpresteToate(std::chrono::seconds(5));
  // Commands still running (background jobs of finished commands included) do not outlive the
  // application: SIGTERM to their groups, SIGKILL to what is left 2 s later.
  n->grupuri->OpresteToate();
  // Calls that already hold the objects finish against a closed store and get its errors.
  n->mcp->Opreste();
  (void)n->store->Inchide();
}

std::shared_ptr<Nucleu> App::asteaptaNucleu() {
  std::unique_lock l(mu_);
  schimbare_.wait(l, [&] { return faza_ != Faza::Pornire; });
  return faza_ == Faza::Gata ? nucleu_ : nullptr;
}

RaspunsApel App::Apeleaza(std::string_view operatie, const Json& argumente) {
  const auto& t = tabel();
  auto it = t.find(operatie);
  if (it == t.end())
    return {FelRaspuns::OperatieNecunoscuta, nullptr,
            "operație necunoscută: " + std::string(operatie)};
  if (auto motiv = verificaArgumente(operatie, it->second, argumente); !motiv.empty())
    return {FelRaspuns::ArgumenteGresite, nullptr, motiv};
  auto n = asteaptaNucleu();
  if (n == nullptr) return {FelRaspuns::Esec, nullptr, "aplicația se închide"};
  auto r = it->second.ruleaza(n, argumente);
  if (!r.ok()) return {FelRaspuns::Esec, nullptr, r.eroare()};
  return {FelRaspuns::Ok, std::move(*r), ""};
}

void leagaApp(LegaturiNucleu& invelis) {
  auto app = std::make_shared<App>();
  invelis.apel = [app](std::string_view op, const Json& args) { return app->Apeleaza(op, args); };
  invelis.pornire = [app](std::shared_ptr<Invelis> ctx) { app->Pornire(std::move(ctx)); };
  invelis.oprire = [app] { app->Oprire(); };
}

Rezultat<void> pornesteSarcina(std::function<void()> sarcina) {
  try {
    std::thread(std::move(sarcina)).detach();
  } catch (const std::exception& e) {
    return Eroare{std::string("nu pot porni sarcina: ") + e.what()};
  }
  return {};
}
