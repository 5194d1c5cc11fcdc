// One streamed request to the model server (a step) and the model list.
#include <map>

#include "chat.h"

namespace {

// Bytes of an error body quoted in the step's error.
constexpr std::size_t limitaCorpEroare = 2000;
// The model list is small; anything past this is not a model list.
constexpr std::size_t limitaListaModele = 8 * 1024 * 1024;

ev eveniment(std::string tip, std::string text) {
  ev e;
  e.Tip = std::move(tip);
  e.Text = std::move(text);
  return e;
}

// The state of one step while its lines arrive.
struct Citire {
  const Conversatie& conv;
  const Emitator& emit;
  DecodorBucati decodor;
  filtruGandire filtru;
  unireSurogate surogatText, surogatGandire;
  std::string text;
  std::map<int64_t, apelAPI> apeluri;  // keyed by the server's index
  int64_t tokeni = 0;
  bool gata = false;                  // "[DONE]" seen
  std::optional<std::string> eroare;  // the error the server sent inside the stream

  Citire(const Conversatie& conv, const Emitator& emit) : conv(conv), emit(emit) {}

  void textVizibil(std::string bucata) {
    if (bucata.empty()) return;
    text += bucata;
    emit(eveniment("text", std::move(bucata)));
  }

  void continut(const std::string& bucata) {
    if (bucata.empty()) return;
    textVizibil(conv.Gandire ? bucata : filtru.filtreaza(bucata));
  }

  void gandire(std::string bucata) {
    if (!bucata.empty()) emit(eveniment("gandire", std::move(bucata)));
  }

  // Returns false once the answer is over.
  bool linie(std::string_view l) {
    l = taieSpatii(l);
    constexpr std::string_view prefix = "data:";
    if (l.substr(0, prefix.size()) != prefix) return true;
    l = taieSpatii(l.substr(prefix.size()));
    if (l == "[DONE]") {
      gata = true;
      return false;
    }
    BucataCitita b = decodor.citeste(l);
    if (b.usage) tokeni = b.usage->PromptTokens + b.usage->CompletionTokens;
    if (b.eroare) {
      eroare = std::move(b.eroare);
      return false;
    }
    if (!b.valida || b.bucata.Choices.empty()) return true;

    const deltaAPI& d = b.bucata.Choices.front().Delta;
    if (!d.Reasoning.empty()) gandire(surogatGandire.uneste(d.Reasoning));
    if (!d.Content.empty()) continut(surogatText.uneste(d.Content));
    for (const apelAPI& f : d.ToolCalls) {
      auto [it, nou] = apeluri.try_emplace(f.Index);
      apelAPI& a = it->second;
      if (nou) {
        a.ID = f.ID;
        a.Type = "function";
        a.Index = f.Index;
      }
      if (!f.ID.empty()) a.ID = f.ID;
      if (!f.Function.Name.empty()) {
        a.Function.Name = f.Function.Name;
        ev e = eveniment("unealta", "");
        e.Unealta = f.Function.Name;
        emit(e);
      }
      // Halves of a surrogate pair split between two fragments meet here and are joined once
      // the call is complete.
      a.Function.Arguments += f.Function.Arguments;
    }
    return true;
  }

  // The step as far as it got when a stop aborted it: the text the page was shown (bytes the
  // filter still holds were never shown) and the calls that had arrived whole.
  RezultatPas oprita() {
    RezultatPas pas;
    pas.Text = std::move(text);
    pas.Tokeni = tokeni;
    pas.Oprit = true;
    for (auto& [index, apel] : apeluri) {
      if (apel.Function.Name.empty()) continue;
      // Arguments that read as a whole object cannot go on: any further byte would break them.
      const Json argumente = citesteJson(apel.Function.Arguments);
      if (argumente.is_discarded() || !argumente.is_object()) continue;
      if (apel.ID.empty()) apel.ID = uuidNou();
      apel.Function.Arguments = reparaSurogate(apel.Function.Arguments);
      pas.Apeluri.push_back(std::move(apel));
    }
    return pas;
  }

  // The end of the answer: a surrogate half still held is U+FFFD; bytes the filter still holds
  // outside a section are visible text (a reply may well end in "<"); a tail inside a section is
  // thinking and goes.
  void termina() {
    gandire(surogatGandire.termina());
    continut(surogatText.termina());
    if (!conv.Gandire && !filtru.inauntru) textVizibil(std::exchange(filtru.rest, {}));
  }
};

}  // namespace

Agent::Agent(std::shared_ptr<Store> store, Poarta& poarta, const Executor& exec,
             const ClientHTTP& client)
    : store(std::move(store)), poarta(poarta), exec(exec), client(client) {}

std::string Agent::urlModel() const {
  std::string url =
      store ? store->Setare("server", std::string(serverImplicit)) : std::string(serverImplicit);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

Rezultat<RezultatPas> Agent::unPas(const Conversatie& conv, const std::vector<msgAPI>& mesaje,
                                   const std::vector<DefUnealta>& unelte, const Emitator& emit,
                                   const SemnalOprire* oprire) const {
  cerereAPI corp;
  corp.Model = conv.Model;
  corp.Messages = mesaje;
  corp.Tools = unelte;
  if (!conv.Gandire) corp.KwArgs = Json{{"enable_thinking", false}};

  const std::string baza = urlModel();
  CerereHTTP cerere;
  cerere.metoda = "POST";
  cerere.url = baza + "/v1/chat/completions";
  cerere.antete = {{"Content-Type", "application/json"}};
  cerere.corp = jsonText(inJson(corp));
  cerere.oprire = oprire;
  if (auto v = ClientHTTP::VerificaAdresa(cerere.url); !v.ok()) return Eroare{v.eroare()};

  Citire citire(conv, emit);
  bool statusPrimit = false;
  auto r = client.LiniiSauCorp(
      cerere,
      [&](long status) {
        statusPrimit = true;
        return status == 200;
      },
      [&](std::string_view l) { return citire.linie(l); }, limitaCorpEroare);
  if (!r.ok() && oprire != nullptr && oprire->Cerut()) return citire.oprita();
  if (!r.ok()) {
    // Before the answer's head the server was never reached; afterwards the stream broke.
    if (!statusPrimit) return Eroare{"nu ajung la model (" + baza + "): " + r.eroare()};
    return Eroare{r.eroare()};
  }
  if (r->status != 200) {
    return Eroare{"modelul a răspuns " + std::to_string(r->status) + ": " + r->corp};
  }
  if (citire.eroare) return Eroare{"modelul a trimis o eroare: " + *citire.eroare};
  citire.termina();

  // Every call in ascending index order, also when the server's numbering has gaps or does not
  // start at 0: a call the model asked for is never dropped.
  RezultatPas pas;
  pas.Text = std::move(citire.text);
  pas.Tokeni = citire.tokeni;
  for (auto& [index, apel] : citire.apeluri) {
    if (apel.ID.empty()) apel.ID = uuidNou();
    apel.Function.Arguments = reparaSurogate(apel.Function.Arguments);
    pas.Apeluri.push_back(std::move(apel));
  }
  return pas;
}

Rezultat<std::vector<std::string>> Agent::ModeleDisponibile() const {
  CerereHTTP cerere;
  cerere.url = urlModel() + "/v1/models";
  if (auto v = ClientHTTP::VerificaAdresa(cerere.url); !v.ok()) return Eroare{v.eroare()};
  auto r = client.Trimite(cerere, limitaListaModele);
  if (!r.ok()) return Eroare{r.eroare()};
  Json j = citesteJson(r->corp);
  if (j.is_discarded()) return Eroare{"lista de modele nu este JSON valid"};
  std::vector<std::string> modele;
  if (j.is_null()) return modele;
  if (!j.is_object()) return Eroare{"lista de modele are o formă neașteptată"};
  auto data = j.find("data");
  if (data == j.end() || data->is_null()) return modele;
  if (!data->is_array()) return Eroare{"lista de modele are o formă neașteptată"};
  for (const auto& m : *data) {
    if (m.is_null()) {
      modele.emplace_back();
      continue;
    }
    if (!m.is_object()) return Eroare{"lista de modele are o formă neașteptată"};
    std::string id;
    auto it = m.find("id");
    if (it != m.end() && !it->is_null()) {
      if (!it->is_string()) return Eroare{"lista de modele are o formă neașteptată"};
      id = it->get<std::string>();
    }
    modele.push_back(std::move(id));
  }
  return modele;
}
