// Status, settings and knowledge-base source operations of the bridge, and the indexing task.
#include <string>
#include <utility>

#include "app_intern.h"
#include "platforma/cale.h"

namespace {

constexpr const char* kNumeAfisat = "Velkora-Beta2.4";
constexpr const char* kColectieImplicita = "Toate sursele";

Json setariJson(Nucleu& n) {
  Json o = Json::object();
  for (const auto& [cheie, valoare] : n.store->ToateSetarile()) o[cheie] = valoare;
  return o;
}

Json inJson(const ProgresIndexare& p) {
  return Json{{"id", p.id},
              {"fisiere_gata", p.fisiereGata},
              {"fisiere_total", p.fisiereTotal},
              {"fragmente", p.fragmente},
              {"octeti", p.octeti}};
}

// Indexes a copy of the source on a task of its own, telling the page how far it has come, then
// that it has ended.
Rezultat<void> indexeaza(const std::shared_ptr<Nucleu>& n, Sursa copie) {
  return pornesteSarcina([n, s = std::move(copie)]() mutable {
    n->indexator->Indexeaza(s, [&](const ProgresIndexare& p) {
      n->ctx->Emite("velkora:indexare", jsonText(inJson(p)));
    });
    n->ctx->Emite("velkora:surse", "null");
  });
}

// Applies `schimba` to the source with that id and writes it back; an unknown id changes nothing.
template <typename F>
Rezultat<Json> schimbaSursa(Nucleu& n, const std::string& id, F schimba) {
  auto surse = n.store->Surse();
  if (!surse.ok()) return Eroare{surse.eroare()};
  for (auto& s : *surse) {
    if (s.ID != id) continue;
    schimba(s);
    // Only the user-edited fields: an indexing run ending meanwhile keeps its outcome.
    auto r = n.store->ActualizeazaDateSursa(s);
    if (!r.ok()) return Eroare{r.eroare()};
    break;
  }
  return Json(nullptr);
}

}  // namespace

namespace operatii {

Rezultat<Json> StareaCurenta(Nucleu& n, const Json&) {
  Json s{{"stare", "conectat"},
         {"nume_afisat", kNumeAfisat},
         {"mesaj", ""},
         {"modele", Json::array()},
         {"server", n.store->Setare("server", "")},
         {"model", n.store->Setare("model", "")},
         {"fragmente", n.store->NrFragmente()}};
  auto modele = n.agent->ModeleDisponibile();
  if (modele.ok()) {
    for (const auto& m : *modele) s["modele"].push_back(m);
  } else {
    s["stare"] = "deconectat";
    s["mesaj"] = modele.eroare();
  }
  return s;
}

Rezultat<Json> Setari(Nucleu& n, const Json&) {
  return setariJson(n);
}

Rezultat<Json> SalveazaSetari(Nucleu& n, const Json& a) {
  // A failed write is not an error of the call: the settings are read back after the writes, so
  // the page shows what was kept, and the other pairs are still written.
  for (const auto& [cheie, valoare] : a[0].items())
    (void)n.store->SetSetare(cheie, valoare.get<std::string>());
  return setariJson(n);
}

Rezultat<Json> Surse(Nucleu& n, const Json&) {
  Json lista = Json::array();
  if (auto r = n.store->Surse(); r.ok())
    for (const auto& s : *r) lista.push_back(inJson(s));
  return lista;
}

Rezultat<Json> AdaugaSursa(const std::shared_ptr<Nucleu>& n, const Json& a) {
  const auto& nume = a[0].get_ref<const std::string&>();
  const auto& tip = a[1].get_ref<const std::string&>();
  const auto& cale = a[2].get_ref<const std::string&>();
  const auto& colectie = a[3].get_ref<const std::string&>();
  Sursa s;
  s.ID = uuidNou();
  s.Nume = doarSpatii(nume) ? cale : nume;
  s.Tip = doarSpatii(tip) ? std::string("fisier") : tip;
  s.Cale = cale;
  s.Colectie = doarSpatii(colectie) ? std::string(kColectieImplicita) : colectie;
  s.Descriere = a[4].get<std::string>();
  s.Activa = true;
  s.Stare = "nou";
  if (auto r = n->store->AdaugaSursa(s); !r.ok()) return Eroare{r.eroare()};
  if (auto r = indexeaza(n, s); !r.ok()) return Eroare{r.eroare()};
  return inJson(s);
}

Rezultat<Json> ReindexeazaSursa(const std::shared_ptr<Nucleu>& n, const Json& a) {
  const auto id = a[0].get<std::string>();
  if (auto surse = n->store->Surse(); surse.ok())
    for (const auto& s : *surse)
      if (s.ID == id) {
        if (auto r = indexeaza(n, s); !r.ok()) return Eroare{r.eroare()};
        break;
      }
  return Json(nullptr);
}

Rezultat<Json> SchimbaSursa(Nucleu& n, const Json& a) {
  const auto& nume = a[1].get_ref<const std::string&>();
  const auto& descriere = a[2].get_ref<const std::string&>();
  return schimbaSursa(n, a[0].get<std::string>(), [&](Sursa& s) {
    if (!doarSpatii(nume)) s.Nume = nume;
    s.Descriere = descriere;
  });
}

Rezultat<Json> ComutaSursa(Nucleu& n, const Json& a) {
  const bool activa = a[1].get<bool>();
  return schimbaSursa(n, a[0].get<std::string>(), [&](Sursa& s) { s.Activa = activa; });
}

Rezultat<Json> StergeSursa(Nucleu& n, const Json& a) {
  if (auto r = n.store->StergeSursa(a[0].get<std::string>()); !r.ok()) return Eroare{r.eroare()};
  return Json(nullptr);
}

Rezultat<Json> AlegeFisier(Nucleu& n, const Json&) {
  auto r = n.ctx->AlegeFisier("Alege un fișier pentru knowledge base");
  if (!r.ok()) return Eroare{r.eroare()};
  return Json(*r);
}

Rezultat<Json> AlegeFolder(Nucleu& n, const Json&) {
  auto r = n.ctx->AlegeFolder("Alege un folder pentru knowledge base");
  if (!r.ok()) return Eroare{r.eroare()};
  return Json(*r);
}

Rezultat<Json> DeschideInEditor(Nucleu& n, const Json& a) {
  n.ctx->DeschideURL("file://" + extinde(a[0].get<std::string>()));
  return Json(nullptr);
}

}  // namespace operatii
