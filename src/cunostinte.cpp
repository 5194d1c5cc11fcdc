#include "cunostinte.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

#include "cunostinte_intern.h"
#include "platforma/cale.h"
#include "platforma/fisier.h"
#include "platforma/text.h"
#include "timp.h"

namespace {

// One listed file: its full path and the path stored with its fragments.
struct FisierListat {
  std::string cale, caleStocata;
};

// The walk of a folder source: the folder itself first, then depth-first, each folder's entries
// in byte order of their names; stops once `kMaxFisiereFolder` files are listed.
class Parcurgere {
 public:
  explicit Parcurgere(std::vector<FisierListat>& lista) : lista_(lista) {}

  void dosar(const std::string& cale, const std::string& relativ) {
    if (plin()) return;
    DIR* d = ::opendir(cale.c_str());
    if (d == nullptr) return;  // an unreadable folder is passed over
    struct Intrare {
      std::string nume;
      bool dosar;
    };
    std::vector<Intrare> intrari;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view nume = e->d_name;
      if (nume == "." || nume == "..") continue;
      bool esteDosar = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st {};
        esteDosar =
            ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      intrari.push_back({std::string(nume), esteDosar});
    }
    ::closedir(d);  // closed before going deeper, so a deep tree holds one descriptor at a time
    std::sort(intrari.begin(), intrari.end(),
              [](const Intrare& a, const Intrare& b) { return a.nume < b.nume; });
    for (const auto& e : intrari) {
      if (plin()) break;
      const std::string plina = alatura(cale, e.nume);
      const std::string rel = relativ.empty() ? e.nume : relativ + "/" + e.nume;
      if (e.dosar) {
        if (!dosarSarit(e.nume)) dosar(plina, rel);
        continue;
      }
      if (!extensiiText.contains(extensie(e.nume))) continue;
      // The size of what the entry leads to, so that a link cannot bring in a large file.
      struct stat st {};
      if (::stat(plina.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
          st.st_size >= kMaxOctetiFisierFolder) {
        continue;
      }
      lista_.push_back({plina, rel});
    }
  }

  static std::string alatura(const std::string& dosar, const std::string& nume) {
    return dosar.ends_with('/') ? dosar + nume : dosar + "/" + nume;
  }

 private:
  bool plin() const { return lista_.size() >= kMaxFisiereFolder; }

  std::vector<FisierListat>& lista_;
};

std::string numeFinal(const std::string& cale) {
  const auto bara = cale.find_last_of('/');
  return bara == std::string::npos ? cale : cale.substr(bara + 1);
}

// The fields that a run owns, taken from the stored row: a run that waited for an earlier run of
// the same source starts from that run's outcome, not from the copy it was handed.
enum class RandSursa { Gasit, Sters, Necunoscut };
RandSursa reciteste(Store& store, Sursa& sursa) {
  auto surse = store.Surse();
  if (!surse.ok()) return RandSursa::Necunoscut;
  for (auto& s : *surse) {
    if (s.ID == sursa.ID) {
      sursa = std::move(s);
      return RandSursa::Gasit;
    }
  }
  return RandSursa::Sters;
}

std::string textPreaMare(std::optional<int64_t> marime) {
  const std::string limita = kb(kMaxOctetiSursaFisier);
  if (marime) {
    return "Fișierul este prea mare pentru indexare: " + kb(*marime) + " (cel mult " + limita +
           ").";
  }
  return "Fișierul este prea mare pentru indexare: peste " + limita + ".";
}

// Stores the fragments of one file's text in the run's group; a failed insert is passed over.
void stocheaza(GrupFragmente& grup, const std::string& sursaId, const std::string& cale,
               std::string_view text) {
  const auto vederi = taieInVederi(text);
  for (std::size_t i = 0; i < vederi.size(); ++i) {
    std::string fragment(vederi[i]);
    if (i + 1 == vederi.size()) {
      fragment += '\n';
      if (doarSpatii(fragment)) break;
    }
    (void)grup.AdaugaFragment(sursaId, cale, fragment);
  }
}

int64_t acumMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Indexator::Indexator(std::shared_ptr<Store> store, Observator observator)
    : store_(std::move(store)), observator_(std::move(observator)) {}

void Indexator::Indexeaza(Sursa& sursa, const Progres& progres) {
  {
    std::unique_lock lacat(mutex_);
    if (inLucru_.contains(sursa.ID)) {
      if (observator_) {
        lacat.unlock();
        observator_(Etapa::Asteapta, sursa);
        lacat.lock();
      }
      liber_.wait(lacat, [&] { return !inLucru_.contains(sursa.ID); });
    }
    inLucru_.insert(sursa.ID);
  }
  struct Eliberare {
    Indexator& ix;
    const std::string id;
    ~Eliberare() {
      {
        std::lock_guard lacat(ix.mutex_);
        ix.inLucru_.erase(id);
      }
      ix.liber_.notify_all();
    }
  } eliberare{*this, sursa.ID};

  try {
    ruleaza(sursa, progres);
  } catch (const std::exception&) {
    // Only an allocation can fail here; the run ends "esuat" instead of taking the program down.
    sursa.Stare = "esuat";
    sursa.Detalii = "Indexarea s-a oprit: memorie insuficientă.";
    (void)store_->ActualizeazaIndexare(sursa);
  }
}

void Indexator::ruleaza(Sursa& sursa, const Progres& progres) {
  Store& store = *store_;
  // A source deleted before its turn came is not indexed: its fragments would be orphans.
  if (reciteste(store, sursa) == RandSursa::Sters) return;

  // Writes the run's own fields; a source deleted meanwhile loses the fragments stored since.
  // A failed write is not reported: no caller waits for a run, and the page shows the row as the
  // store holds it.
  auto scrie = [&] {
    auto r = store.ActualizeazaIndexare(sursa);
    if (r.ok() && !*r) (void)store.StergeFragmente(sursa.ID);
  };
  GrupFragmente grup = store.GrupeazaFragmente();
  // An observer sees what is stored, and may write itself: the group is committed first.
  auto anunta = [&](Etapa e) {
    if (!observator_) return;
    (void)grup.Incheie();
    observator_(e, sursa);
  };
  ProgresIndexare stadiu{sursa.ID};
  int64_t ultimul = 0;
  auto raporteaza = [&](bool final) {
    if (!progres) return;
    const int64_t acum = acumMs();
    if (!final && stadiu.fisiereGata > 0 && acum - ultimul < kIntervalProgresMs) return;
    ultimul = acum;
    stadiu.fragmente = final ? grup.Stocate() : grup.Inserate();
    progres(stadiu);
  };
  // The outcome is written only once the last group is committed.
  auto termina = [&] {
    (void)grup.Incheie();
    raporteaza(true);
    scrie();
  };

  sursa.Stare = "indexare";
  scrie();
  (void)store.StergeFragmente(sursa.ID);
  anunta(Etapa::Incepe);

  const std::string radacina = extinde(sursa.Cale);
  struct stat st {};
  if (::stat(radacina.c_str(), &st) != 0) {
    // The system's own words, not motivErrno's: the details name the cause as the system does.
    sursa.Stare = "esuat";
    sursa.Detalii = radacina + ": " + std::system_category().message(errno);
    termina();
    return;
  }

  const bool folder = S_ISDIR(st.st_mode);
  std::vector<FisierListat> lista;
  if (folder) {
    if (!dosarSarit(numeFinal(curataCale(radacina)))) Parcurgere(lista).dosar(radacina, "");
  } else {
    lista.push_back({radacina, radacina});
  }

  int64_t octeti = 0;
  stadiu.fisiereTotal = static_cast<int64_t>(lista.size());
  raporteaza(false);
  for (const auto& f : lista) {
    grup.IncheieDacaAExpirat();
    // A folder's file was under 2 MiB when listed; one that has grown past the bound since is
    // passed over like any file that cannot be read.
    CitireMarginita c =
        citesteMarginit(f.cale, static_cast<std::size_t>(kMaxOctetiSursaFisier), Depasire::Renunta);
    if (c.depasit && !folder) {
      sursa.Stare = "esuat";
      sursa.Detalii =
          textPreaMare(S_ISREG(st.st_mode) ? std::optional<int64_t>(st.st_size) : std::nullopt);
      termina();
      return;
    }
    if (c.cod == 0 && !c.depasit && esteUtf8(c.text)) {
      octeti += static_cast<int64_t>(c.text.size());
      stocheaza(grup, sursa.ID, f.caleStocata, c.text);
    }
    ++stadiu.fisiereGata;
    stadiu.octeti = octeti;
    anunta(Etapa::Fisier);
    raporteaza(false);
  }
  (void)grup.Incheie();
  sursa.Fragmente = grup.Stocate();
  sursa.Octeti = octeti;
  sursa.Indexata = Timp::Acum();
  sursa.Stare = "indexat";
  if (!folder) {
    sursa.Detalii = kb(octeti);
  } else if (lista.size() == 1) {
    sursa.Detalii = "1 fișier";
  } else {
    sursa.Detalii = std::to_string(lista.size()) + " fișiere";
  }
  termina();
}
