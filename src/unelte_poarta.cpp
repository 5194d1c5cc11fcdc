// The approval gate: pending requests, their answers, and the folders allowed for file writes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "platforma/cale.h"
#include "platforma/scriere.h"
#include "unelte.h"
#include "unelte_argumente.h"

namespace {

constexpr std::size_t limitaDiff = 8000;

std::vector<std::string_view> linii(std::string_view text) {
  std::vector<std::string_view> rezultat;
  std::size_t inceput = 0;
  for (;;) {
    const std::size_t sfarsit = text.find('\n', inceput);
    if (sfarsit == std::string_view::npos) {
      rezultat.push_back(text.substr(inceput));
      return rezultat;
    }
    rezultat.push_back(text.substr(inceput, sfarsit - inceput));
    inceput = sfarsit + 1;
  }
}

// The whole file as text; empty when it cannot be read (missing, a folder, no access).
// Only a regular file is read: a device or a pipe could block or never end.
std::string textPeDisc(const std::string& cale) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(cale, ec)) return "";
  std::ifstream f(cale, std::ios::binary);
  if (!f) return "";
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return "";
  return text;
}

}  // namespace

Diferenta diferenta(std::string_view vechi, std::string_view nou) {
  const auto liniiVechi = linii(vechi);
  const auto liniiNoi = linii(nou);
  const std::unordered_set<std::string_view> inVechi(liniiVechi.begin(), liniiVechi.end());
  const std::unordered_set<std::string_view> inNou(liniiNoi.begin(), liniiNoi.end());

  Diferenta d;
  // Past the cut only the counts matter, so the text stops growing there.
  auto adauga = [&d](std::string_view semn, std::string_view linie) {
    if (d.text.size() > limitaDiff) return;
    d.text += semn;
    d.text += linie;
    d.text += '\n';
  };
  for (const auto linie : liniiVechi) {
    if (inNou.count(linie) == 0) {
      adauga("- ", linie);
      ++d.sterse;
    }
  }
  for (const auto linie : liniiNoi) {
    if (inVechi.count(linie) == 0) {
      adauga("+ ", linie);
      ++d.adaugate;
    }
  }
  d.text = scurteaza(d.text, limitaDiff, "\n…(diff taiat)");
  if (d.text.empty()) d.text = "(fără modificări față de conținutul de pe disc)";
  return d;
}

Json inJson(const CerereAprobare& c) {
  Json j = Json::object();
  j["id"] = c.ID;
  j["conv_id"] = c.ConvID;
  j["unealta"] = c.Unealta;
  j["argument"] = c.Argument.is_object() ? c.Argument : Json::object();
  j["titlu"] = c.Titlu;
  j["tinta"] = c.Tinta;
  j["diff"] = c.Diff;
  j["adaugate"] = c.Adaugate;
  j["sterse"] = c.Sterse;
  j["ceruta"] = rfc3339(c.Ceruta);
  return j;
}

Poarta::Poarta(std::chrono::milliseconds expirare) : expirare_(expirare) {}

Previzualizare Poarta::PregatesteCerere(const std::string& unealta, const std::string& argumente) {
  const Argumente arg(argumente);
  Previzualizare p;
  if (p.Refuz = arg.refuzNul(); !p.Refuz.empty()) {
    p.Titlu = unealta;
    p.Diff = p.Refuz;
    return p;
  }
  if (unealta == "ruleaza_ssh") {
    p.Titlu = "Comandă prin SSH";
    p.Tinta = arg["utilizator"] + "@" + arg["gazda"];
    p.Diff = arg["comanda"];
  } else if (unealta == "scrie_fisier") {
    p.Titlu = "Scriere fișier";
    // Where the write really lands, links followed; no path gives no target.
    p.Tinta = caleReala(extinde(arg["cale"]));
    const Diferenta d = diferenta(textPeDisc(p.Tinta), arg["continut"]);
    p.Diff = d.text;
    p.Adaugate = d.adaugate;
    p.Sterse = d.sterse;
  } else if (unealta == "ruleaza") {
    const std::string shell = arg["shell"];
    p.Titlu = shell.empty() ? "Comandă în terminal" : "Comandă în terminal (" + shell + ")";
    p.Tinta = arg["comanda"];
    p.Diff = p.Tinta;
  } else {
    p.Titlu = unealta;
  }
  return p;
}

bool Poarta::EstePermis(const std::string& unealta, const std::string& tinta) {
  if (unealta != "scrie_fisier" || tinta.empty()) return false;
  const std::string curata = curataCale(tinta);
  std::lock_guard lacat(mu_);
  return std::any_of(permise_.begin(), permise_.end(),
                     [&](const auto& intrare) { return esteInDosar(curata, intrare.first); });
}

void Poarta::Inregistreaza(CerereAprobare& cerere) {
  if (cerere.ID.empty()) cerere.ID = uuidNou();
  cerere.raspuns = std::make_shared<CanalRaspuns>();
  cerere.raspuns->expira = std::chrono::steady_clock::now() + expirare_;
  std::lock_guard lacat(mu_);
  cereri_[cerere.ID] = cerere;
}

bool Poarta::Asteapta(const CerereAprobare& cerere, const SemnalOprire* oprire) {
  const auto canal = cerere.raspuns;
  if (!canal) return false;
  const auto oprit = [oprire] { return oprire != nullptr && oprire->Cerut(); };
  {
    // A stop wakes the wait below; the flag is part of what it waits for.
    const auto abonare = SemnalOprire::LaOprire(oprire, [canal] {
      std::lock_guard lacat(canal->mu);
      canal->cv.notify_all();
    });
    std::unique_lock lacat(canal->mu);
    if (canal->cv.wait_until(lacat, canal->expira,
                             [&] { return canal->decizie.has_value() || oprit(); }) &&
        !oprit()) {
      return *canal->decizie;
    }
  }
  {
    std::lock_guard lacat(mu_);
    const auto gasit = cereri_.find(cerere.ID);
    if (gasit != cereri_.end() && gasit->second.raspuns == canal) {
      cereri_.erase(gasit);
      return false;  // expired (counts as a rejection) or stopped
    }
  }
  if (oprit()) return false;
  // Raspunde took the request just as the time ran out; its decision is on the way and is
  // honoured, so the user's answer and what happens agree.
  std::unique_lock lacat(canal->mu);
  canal->cv.wait(lacat, [&] { return canal->decizie.has_value(); });
  return *canal->decizie;
}

bool Poarta::Cere(CerereAprobare cerere, const std::function<void()>& anunta) {
  Inregistreaza(cerere);
  if (anunta) anunta();
  return Asteapta(cerere);
}

bool Poarta::Raspunde(const std::string& id, bool ok, const std::string& folder) {
  std::shared_ptr<CanalRaspuns> canal;
  {
    std::lock_guard lacat(mu_);
    const auto gasit = cereri_.find(id);
    if (gasit == cereri_.end()) return false;
    const CerereAprobare cerere = std::move(gasit->second);
    cereri_.erase(gasit);
    canal = cerere.raspuns;
    if (ok && !folder.empty() && cerere.Unealta == "scrie_fisier") {
      // Only a folder that holds the approved file may be allowed: a folder that has nothing to
      // do with what the user was shown is ignored, while the decision itself still applies.
      const std::string dosar = curataCale(folder);
      if (!cerere.Tinta.empty() && dosar != cerere.Tinta && esteInDosar(cerere.Tinta, dosar)) {
        permise_[dosar] = true;
      }
    }
  }
  if (canal) {
    std::lock_guard lacat(canal->mu);
    canal->decizie = ok;
    canal->cv.notify_all();
  }
  return true;
}

std::vector<CerereAprobare> Poarta::InAsteptare() {
  std::vector<CerereAprobare> lista;
  {
    std::lock_guard lacat(mu_);
    for (const auto& [id, cerere] : cereri_) {
      lista.push_back(cerere);
      lista.back().raspuns.reset();  // answers go through Raspunde only
    }
  }
  std::stable_sort(lista.begin(), lista.end(),
                   [](const auto& a, const auto& b) { return a.Ceruta.clipa < b.Ceruta.clipa; });
  return lista;
}
