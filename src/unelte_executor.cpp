// The executor: runs one tool call and turns every outcome into a text for the model.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "office.h"
#include "platforma/cale.h"
#include "platforma/fisier.h"
#include "platforma/proces.h"
#include "platforma/scriere.h"
#include "retea.h"
#include "unelte.h"
#include "unelte_argumente.h"

namespace {

std::string eroare(const std::string& operatie, const std::string& cale, int cod) {
  return "eroare: " + operatie + " " + cale + ": " + motivErrno(cod);
}

std::string citesteFisier(const std::string& cale) {
  // One byte past the limit is enough to know that the text must be cut.
  const CitireMarginita c = citesteMarginit(cale, limitaRezultat + 1, Depasire::PastreazaInceputul);
  if (c.cod != 0) return eroare("nu pot citi", cale, c.cod);
  return limiteaza(c.text);
}

std::string listeaza(const std::string& cale) {
  DIR* dosar = ::opendir(cale.c_str());
  if (dosar == nullptr) return eroare("nu pot lista", cale, errno);
  std::vector<std::string> nume;
  errno = 0;
  while (const dirent* intrare = ::readdir(dosar)) {
    const std::string n = intrare->d_name;
    if (n != "." && n != "..") nume.push_back(n);
  }
  const int eroareCitire = errno;
  if (eroareCitire != 0) {
    ::closedir(dosar);
    return eroare("nu pot lista", cale, eroareCitire);
  }
  std::sort(nume.begin(), nume.end());  // byte order: char_traits<char> compares unsigned
  std::string text;
  for (const auto& n : nume) {
    if (text.size() > limitaRezultat) break;  // the rest would be cut anyway
    struct stat info {};
    // A symbolic link is listed as itself, not as what it points to.
    const bool citit = ::fstatat(::dirfd(dosar), n.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    text += n;
    text += citit && S_ISDIR(info.st_mode) ? "/" : " ";
    text += '\t';
    text += std::to_string(citit ? static_cast<long long>(info.st_size) : 0LL);
    text += '\n';
  }
  ::closedir(dosar);
  return limiteaza(text);
}

// Writes the file at `tinta`, a path that names where the write really lands (caleReala): no
// link is followed on the way, so a link that appeared since the target was shown fails the
// write.
std::string scrieFisier(const std::string& tinta, const std::string& continut) {
  if (const auto esec = scrieFaraLegaturi(tinta, continut)) {
    return esec->pas == EsecScriere::Pas::Dosar
               ? eroare("nu pot crea folderul", esec->cale, esec->cod)
               : eroare("nu pot scrie", esec->cale, esec->cod);
  }
  return "scris " + tinta + " (" + std::to_string(continut.size()) + " octeti)";
}

// Keeps what the result can show of a command's output (one byte past the cut) and whether the
// whole output is only white space, without holding output of unbounded size in memory.
class IesireComanda {
 public:
  void adauga(std::string_view bucata) {
    if (text_.size() <= limitaRezultat) {
      text_ += bucata.substr(0, limitaRezultat + 1 - text_.size());
    }
    if (!doarSpatii_) return;
    // A character split between two pieces is judged once it is whole.
    std::string s = std::move(rest_);
    s += bucata;
    rest_ = std::string(s.substr(inceputIncomplet(s)));
    s.resize(s.size() - rest_.size());
    doarSpatii_ = doarSpatii(s);
  }
  bool doarSpatiiAlbe() const { return doarSpatii_ && (rest_.empty() || doarSpatii(rest_)); }
  std::string& text() { return text_; }

 private:
  // Where a UTF-8 sequence that the text ends in the middle of begins; the size when none does.
  static std::size_t inceputIncomplet(std::string_view s) {
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
      const auto b = static_cast<unsigned char>(s[s.size() - n]);
      if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      const std::size_t lungime = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      return lungime > n ? s.size() - n : s.size();
    }
    return s.size();
  }

  std::string text_, rest_;
  bool doarSpatii_ = true;
};

std::string ruleaza(const std::string& comanda, std::string shell, const OptiuniProces& optiuni) {
  std::transform(shell.begin(), shell.end(), shell.begin(), literaMicaAscii);
  // No shell named means the system's own: bash here. PowerShell runs only when asked for.
  std::string program = "bash";
  std::vector<std::string> argumente = {"-lc", comanda};
  if (shell == "powershell") {
    program = "powershell";
    argumente = {"-NoProfile", "-NonInteractive", "-Command", comanda};
  }
  IesireComanda iesire;
  const IesireProces rezultat = ruleazaProces(
      program, argumente, [&iesire](std::string_view b) { iesire.adauga(b); }, optiuni);
  if (rezultat.oprit) return std::string(textOprit);
  if (!rezultat.eroare.empty()) iesire.adauga("\n[" + rezultat.eroare + "]");
  if (iesire.doarSpatiiAlbe()) return "(fara iesire)";
  return limiteaza(iesire.text());
}

std::string surseCunostinte(Store* store) {
  if (store == nullptr) return "eroare: baza de date nu este deschisă";
  const auto surse = store->Surse();
  if (!surse.ok()) return "eroare: " + surse.eroare();
  std::string text;
  for (const auto& s : *surse) {
    if (!s.Activa) continue;
    text += "- **" + s.Nume + "** — `" + s.Cale + "`";
    if (!s.Descriere.empty()) text += "\n  " + s.Descriere;
    text += "\n  (" + s.Detalii + ", " + std::to_string(s.Fragmente) + " fragmente indexate)\n";
  }
  if (text.empty()) {
    return "Knowledge base-ul e gol. Utilizatorul poate adăuga foldere din ecranul Knowledge base.";
  }
  return limiteaza(text);
}

std::string cautaInCunostinte(Store* store, const std::string& interogare) {
  if (store == nullptr) return "eroare: baza de date nu este deschisă";
  const auto potriviri = store->CautaFragmente(interogare, 8);
  if (!potriviri.ok()) return "eroare: " + potriviri.eroare();
  if (potriviri->empty()) {
    return "Nicio potrivire pentru \"" + interogare + "\".\n\n" + surseCunostinte(store);
  }
  std::string text;
  for (const auto& p : *potriviri) {
    text += "## " + p.Sursa + " · " + unesteCai(p.Radacina, p.Cale) + "\n";
    if (!p.Descriere.empty()) text += "_" + p.Descriere + "_\n";
    text += p.Text + "\n\n";
  }
  return limiteaza(text);
}

}  // namespace

Executor::Executor(std::shared_ptr<Store> store, Poarta& poarta, UnelteExterne* externe,
                   std::shared_ptr<GrupuriProcese> grupuri)
    : store(std::move(store)), externe(externe), poarta(poarta), grupuri(std::move(grupuri)) {}

std::string Executor::Executa(const std::string& nume, const std::string& argumente,
                              const std::string& tintaVazuta, const SemnalOprire* oprire) const {
  const Argumente arg(argumente);
  if (std::string refuz = arg.refuzNul(); !refuz.empty()) return refuz;
  if (nume == "citeste_fisier") return citesteFisier(extinde(arg["cale"]));
  if (nume == "listeaza") return listeaza(extinde(arg["cale"]));
  if (nume == "scrie_fisier") {
    const std::string tinta = tintaVazuta.empty() ? caleReala(extinde(arg["cale"])) : tintaVazuta;
    return scrieFisier(tinta, arg["continut"]);
  }
  if (nume == "ruleaza") return ruleaza(arg["comanda"], arg["shell"], {oprire, grupuri});
  if (nume == "surse_cunostinte") return surseCunostinte(store.get());
  if (nume == "cauta_in_cunostinte") return cautaInCunostinte(store.get(), arg["interogare"]);
  // The tools served by other areas take their arguments unchanged and cap their own output.
  if (nume == "citeste_office") return CitesteOffice(arg["cale"]);
  if (nume == "cauta_web") return CautaWeb(arg["interogare"], oprire);
  if (nume == "deschide_pagina") return DeschidePagina(arg["adresa"], timeoutPagina, oprire);
  if (nume == "ruleaza_ssh") {
    return RuleazaSSH(arg["gazda"], arg["utilizator"], arg["parola"], arg["comanda"], oprire);
  }
  if (std::string rezultat;
      externe != nullptr && externe->Executa(nume, argumente, rezultat, oprire))
    return rezultat;
  return "unealta necunoscuta: " + nume;
}
