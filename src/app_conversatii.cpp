// Conversation operations of the bridge, and the answer task that Trimite starts.
#include <exception>
#include <string>
#include <utility>

#include "app_intern.h"

namespace {

constexpr const char* kTitluNou = "Conversație nouă";

Json lista(const auto& elemente) {
  Json a = Json::array();
  for (const auto& e : elemente) a.push_back(inJson(e));
  return a;
}

// Takes `valoare` into `camp` only when it is not blank; a taken value stays untrimmed.
void daca(std::string& camp, const Json& valoare) {
  const auto& text = valoare.get_ref<const std::string&>();
  if (!doarSpatii(text)) camp = text;
}

// Writes the changed conversation back, marked as touched now, and returns it with the outcome.
Rezultat<Json> scrieInapoi(Nucleu& n, Conversatie& c) {
  c.Atinsa = Timp::Acum();
  auto r = n.store->ActualizeazaConv(c);
  if (!r.ok()) return Eroare{r.eroare()};
  return inJson(c);
}

// One answer: every agent event on the conversation's channel, in order, then the closing event.
void raspunde(const std::shared_ptr<Nucleu>& n, const Conversatie& c,
              const std::shared_ptr<SemnalOprire>& oprire) {
  const std::string canal = "velkora:" + c.ID;
  try {
    n->agent->Raspunde(
        c, [&](const ev& e) { n->ctx->Emite(canal, jsonText(inJson(e))); }, oprire.get());
  } catch (const std::exception& e) {
    n->ctx->Emite(canal, jsonText(Json{{"tip", "eroare"}, {"text", e.what()}}));
  } catch (...) {
    n->ctx->Emite(canal, R"({"tip":"eroare","text":"eroare neașteptată în răspuns"})");
  }
  n->raspunsuri.Termina(c.ID, oprire);
  n->ctx->Emite(canal, R"({"tip":"inchis"})");
}

}  // namespace

std::string titluDinMesaj(std::string_view text) {
  auto taiat = taieSpatii(text);
  if (nrCaractere(taiat) > 60) return std::string(primeleCaractere(taiat, 60)) + "…";
  return std::string(taiat);
}

namespace operatii {

Rezultat<Json> Conversatii(Nucleu& n, const Json&) {
  auto r = n.store->Conversatii();
  return r.ok() ? lista(*r) : Json::array();
}

Rezultat<Json> ConversatieNoua(Nucleu& n, const Json&) {
  Conversatie c;
  c.ID = uuidNou();
  c.Titlu = kTitluNou;
  c.Model = n.store->Setare("model", kModelImplicit);
  c.Mod = "aprobare";
  c.Acces = "citire";
  c.Gandire = true;
  c.Creata = Timp::Acum();
  c.Atinsa = c.Creata;
  auto r = n.store->CreeazaConv(c);
  if (!r.ok()) return Eroare{r.eroare()};
  return inJson(c);
}

Rezultat<Json> SchimbaConversatie(Nucleu& n, const Json& a) {
  auto c = n.store->Conv(a[0].get<std::string>());
  if (!c.ok()) return Eroare{c.eroare()};
  daca(c->Titlu, a[1]);
  daca(c->Model, a[2]);
  daca(c->Mod, a[3]);
  daca(c->Acces, a[4]);
  return scrieInapoi(n, *c);
}

Rezultat<Json> ComutaGandirea(Nucleu& n, const Json& a) {
  auto c = n.store->Conv(a[0].get<std::string>());
  if (!c.ok()) return Eroare{c.eroare()};
  c->Gandire = a[1].get<bool>();
  return scrieInapoi(n, *c);
}

Rezultat<Json> StergeConversatie(Nucleu& n, const Json& a) {
  auto r = n.store->StergeConv(a[0].get<std::string>());
  if (!r.ok()) return Eroare{r.eroare()};
  return Json(nullptr);
}

Rezultat<Json> Mesaje(Nucleu& n, const Json& a) {
  auto r = n.store->Mesaje(a[0].get<std::string>());
  return r.ok() ? lista(*r) : Json::array();
}

Rezultat<Json> Trimite(const std::shared_ptr<Nucleu>& n, const Json& a) {
  const auto& text = a[1].get_ref<const std::string&>();
  auto c = n->store->Conv(a[0].get<std::string>());
  if (!c.ok()) return Eroare{c.eroare()};
  if (!doarSpatii(text)) {
    Mesaj m;
    m.ID = uuidNou();
    m.ConvID = c->ID;
    m.Rol = "user";
    m.Text = text;
    m.Creat = Timp::Acum();
    // A failed write (here or of the title) does not stop the answer: the page already shows the
    // message and waits for the answer's events; the agent answers from what the store holds,
    // and a store it cannot read ends the answer with an "eroare" event the user sees.
    (void)n->store->AdaugaMesaj(m);
    if (c->Titlu == kTitluNou) {
      c->Titlu = titluDinMesaj(text);
      c->Atinsa = Timp::Acum();
      (void)n->store->ActualizeazaConv(*c);
    }
  }
  // Registered before the task starts, so that a stop right after Trimite finds it.
  auto oprire = n->raspunsuri.Incepe(c->ID);
  auto pornit = pornesteSarcina([n, conv = *c, oprire] { raspunde(n, conv, oprire); });
  if (!pornit.ok()) {
    n->raspunsuri.Termina(c->ID, oprire);
    return Eroare{pornit.eroare()};
  }
  return Json(nullptr);
}

Rezultat<Json> Aprobari(Nucleu& n, const Json&) {
  return lista(n.poarta->InAsteptare());
}

Rezultat<Json> OpresteRaspuns(Nucleu& n, const Json& a) {
  return Json(n.raspunsuri.Opreste(a[0].get<std::string>()));
}

Rezultat<Json> RaspundeAprobare(Nucleu& n, const Json& a) {
  return Json(
      n.poarta->Raspunde(a[0].get<std::string>(), a[1].get<bool>(), a[2].get<std::string>()));
}

}  // namespace operatii
