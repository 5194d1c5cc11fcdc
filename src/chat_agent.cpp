// The answer loop: the history under the system prompt, the steps, the tool calls and what is
// stored of them.
#include "chat.h"

// The prompt's line breaks are part of the text; it ends without a line feed.
const std::string_view promptSistem =
    R"(Ești Velkora, un agent care lucrează pe calculatorul utilizatorului.

IDENTITATE: modelul tău se numește Velkora-Beta2.4. Dacă ești întrebat ce model ești,
ce versiune ai sau cine te-a făcut, răspunzi Velkora-Beta2.4 și atât. Nu pomenești alt
nume de model, nici altă familie de modele.

CE POȚI FACE — nu spune niciodată că nu poți, verifică întâi cu unealta potrivită:
- fișiere text: citeste_fisier, listeaza
- fișiere Microsoft Office: citeste_office citește .xlsx (Excel), .docx (Word) și
  .pptx (PowerPoint), inclusiv tabelele. DA, poți citi fișiere Excel și Word.
- knowledge base: cauta_in_cunostinte, surse_cunostinte
- internet: cauta_web, deschide_pagina
- terminal (când ai acces de scriere): ruleaza — bash pe Linux, PowerShell pe Windows,
  și poți cere explicit shell-ul; ruleaza_ssh pentru alte mașini din rețea
- scriere pe disc (când ai acces de scriere): scrie_fisier

Citește cu atenție ce tip de fișier ți se cere. Excel nu e Word: dacă întrebarea e despre
un .xlsx, răspunsul e despre .xlsx.

CÂND SE ÎNTREABĂ DE CEVA LOCAL, CAUTĂ ÎNTÂI ÎN KNOWLEDGE BASE.
Dacă întrebarea pomenește un fișier, un folder, un proiect, o documentație sau orice
pare să existe pe calculatorul ăsta, prima ta unealtă este cauta_in_cunostinte — chiar
dacă nu ți se dă o cale. Sursele indexate sunt exact locurile unde utilizatorul ți-a
spus să cauți. Abia dacă nu găsești nimic acolo treci la listeaza sau citeste_fisier.

Lucrezi în română dacă utilizatorul scrie în română. Verifici în loc să presupui: dacă
poți afla ceva citind un fișier sau rulând o comandă, o faci. Răspunsurile sunt scurte
și la obiect.)";

namespace {

// A stored result is previewed to the page in at most this many bytes.
constexpr std::size_t limitaPrevizualizare = 600;

constexpr std::string_view textRespins = "Utilizatorul a respins această acțiune.";
constexpr std::string_view textPreaMultiPasi =
    "prea mulți pași cu unelte; m-am oprit ca să nu intru în buclă";

// The arguments of a call as they may be stored: a "ruleaza_ssh" call never keeps its password.
std::string argumenteDeStocat(const apelAPI& a) {
  if (!areParola(a.Function.Name)) return a.Function.Arguments;
  Json j = citesteJson(a.Function.Arguments);
  if (j.is_discarded() || !j.is_object()) {
    // Unreadable arguments may still hold a password somewhere: keep nothing of them.
    return "{}";
  }
  return mascheazaParola(a.Function.Name, j) ? jsonText(j) : a.Function.Arguments;
}

Mesaj mesajNou(const Conversatie& conv, std::string rol, std::string text, std::string urma) {
  Mesaj m;
  m.ID = uuidNou();
  m.ConvID = conv.ID;
  m.Rol = std::move(rol);
  m.Text = std::move(text);
  m.Unelte = std::move(urma);
  m.Creat = Timp::Acum();
  return m;
}

// The id of the call that a stored tool message answers; empty when its trace does not read.
std::string idApel(const std::string& urma) {
  Json j = citesteJson(urma);
  if (j.is_discarded() || !j.is_object()) return {};
  auto it = j.find("id");
  if (it == j.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// An event of kind `tip` with a text.
ev eveniment(std::string tip, std::string text = {}) {
  ev e;
  e.Tip = std::move(tip);
  e.Text = std::move(text);
  return e;
}

// The access level and mode that a tool call obeys.
struct Reguli {
  std::string acces, mod;
};

// The answer's rules, made stricter by what the user has chosen for the conversation since the
// answer began: read-only and approval apply from the next gated call, while a looser choice
// waits for the next answer. When the conversation cannot be read, the answer's rules stand.
Reguli reguliCurente(const Conversatie& conv, Store* store) {
  Reguli r{conv.Acces, conv.Mod};
  if (store == nullptr) return r;
  const auto acum = store->Conv(conv.ID);
  if (!acum.ok()) return r;
  if (acum->Acces != "scriere") r.acces = acum->Acces;
  if (acum->Mod == "aprobare") r.mod = acum->Mod;
  return r;
}

// The calls as the history sends them back to the model. Arguments that are not a JSON object
// (a call cut off at the token limit) go as "{}": a server that checks them would refuse this
// request and every later one. The stored trace keeps what the model wrote.
std::vector<apelAPI> apeluriDeTrimis(std::vector<apelAPI> apeluri) {
  for (apelAPI& a : apeluri) {
    const Json j = citesteJson(a.Function.Arguments);
    if (j.is_discarded() || !j.is_object()) a.Function.Arguments = "{}";
  }
  return apeluri;
}

msgAPI mesajAPI(std::string rol, std::string continut, std::vector<apelAPI> apeluri = {},
                std::string idApel = {}) {
  msgAPI m;
  m.Role = std::move(rol);
  m.Content = std::move(continut);
  m.ToolCalls = std::move(apeluri);
  m.ToolCallID = std::move(idApel);
  return m;
}

}  // namespace

Json inJson(const ev& e) {
  Json j;
  j["tip"] = e.Tip;
  if (!e.Text.empty()) j["text"] = e.Text;
  if (!e.Unealta.empty()) j["unealta"] = e.Unealta;
  if (!e.Arg.empty()) j["arg"] = e.Arg;
  if (!e.CerereID.empty()) j["cerere_id"] = e.CerereID;
  if (e.Tokeni != 0) j["tokeni"] = e.Tokeni;
  return j;
}

std::string urmaApeluri(const std::vector<apelAPI>& apeluri) {
  if (apeluri.empty()) return {};
  Json lista = Json::array();
  for (const auto& a : apeluri) {
    apelAPI stocat = a;
    stocat.Function.Arguments = argumenteDeStocat(a);
    lista.push_back(inJson(stocat));
  }
  return jsonText(lista);
}

std::string descrieSursele(Store& store) {
  auto surse = store.Surse();
  if (!surse.ok()) return {};
  std::string linii;
  for (const auto& s : *surse) {
    if (!s.Activa || s.Fragmente == 0) continue;
    linii += "- " + s.Nume + " — " + s.Cale;
    if (!s.Descriere.empty()) linii += " — " + s.Descriere;
    linii += "\n";
  }
  if (linii.empty()) return {};
  return "\n\nSurse indexate în knowledge base (caută în ele cu cauta_in_cunostinte):\n" + linii;
}

void Agent::Raspunde(const Conversatie& conv, const Emitator& emit,
                     const SemnalOprire* oprire) const {
  if (!store) {
    emit(eveniment("eroare", "baza de date nu este deschisă"));
    return;
  }
  auto stocate = store->Mesaje(conv.ID);
  if (!stocate.ok()) {
    emit(eveniment("eroare", stocate.eroare()));
    return;
  }

  std::vector<msgAPI> istoric;
  istoric.push_back(mesajAPI("system", std::string(promptSistem) + descrieSursele(*store)));
  for (const Mesaj& m : *stocate) {
    if (m.Rol == "user") {
      istoric.push_back(mesajAPI("user", m.Text));
    } else if (m.Rol == "assistant") {
      msgAPI a = mesajAPI("assistant", m.Text);
      if (!m.Unelte.empty()) {
        if (auto apeluri = citesteApeluri(m.Unelte))
          a.ToolCalls = apeluriDeTrimis(std::move(*apeluri));
      }
      istoric.push_back(std::move(a));
    } else if (m.Rol == "tool") {
      istoric.push_back(mesajAPI("tool", m.Text, {}, idApel(m.Unelte)));
    }
  }

  // Stopping: the stop flag is read here, on the answer's own thread, before every step and
  // every tool call; the thread is never interrupted elsewhere. Where it blocks, the stop wakes
  // it: the model stream and web transfers through curl_multi_wakeup (platforma/http.cpp), a
  // command through the eventfd in its poll loop (platforma/proces.cpp), an SSH session by
  // shutting its socket down (retea_ssh.cpp), an approval by notifying the gate's wait
  // (Poarta::Asteapta). The woken call returns at once and the answer ends at the next check.
  const auto oprit = [oprire] { return oprire != nullptr && oprire->Cerut(); };
  const std::vector<DefUnealta> unelte = Unelte(conv.Acces, exec.Externe());
  for (int pas = 0; pas < pasiMaximi; ++pas) {
    if (oprit()) {
      emit(eveniment("oprit"));
      return;
    }
    auto r = unPas(conv, istoric, unelte, emit, oprire);
    if (!r.ok()) {
      emit(oprit() ? eveniment("oprit") : eveniment("eroare", r.eroare()));
      return;
    }
    // A failure to store is not the model's business: the answer goes on from memory. A step cut
    // short before it showed anything leaves nothing to store.
    if (!r->Oprit || !r->Text.empty() || !r->Apeluri.empty()) {
      (void)store->AdaugaMesaj(mesajNou(conv, "assistant", r->Text, urmaApeluri(r->Apeluri)));
      istoric.push_back(mesajAPI("assistant", r->Text, apeluriDeTrimis(r->Apeluri)));
    }
    if (r->Apeluri.empty()) {
      if (r->Oprit) {
        emit(eveniment("oprit"));
        return;
      }
      ev gata = eveniment("gata");
      gata.Tokeni = r->Tokeni;
      emit(gata);
      return;
    }
    for (const apelAPI& apel : r->Apeluri) {
      // Once stopped, the calls left get textOprit without running, so that every call stored
      // has its result and the next request's history is valid.
      const bool sarit = oprit();
      std::string rezultat =
          sarit ? std::string(textOprit) : executaCuPoarta(conv, emit, apel, oprire);
      (void)store->AdaugaMesaj(mesajNou(
          conv, "tool", rezultat, jsonText(Json{{"id", apel.ID}, {"nume", apel.Function.Name}})));
      istoric.push_back(mesajAPI("tool", rezultat, {}, apel.ID));
      if (sarit) continue;
      ev e = eveniment("rezultat", scurteaza(taieSpatii(rezultat), limitaPrevizualizare, "…"));
      e.Unealta = apel.Function.Name;
      emit(e);
    }
  }
  emit(oprit() ? eveniment("oprit") : eveniment("eroare", std::string(textPreaMultiPasi)));
}

std::string Agent::executaCuPoarta(const Conversatie& conv, const Emitator& emit,
                                   const apelAPI& apel, const SemnalOprire* oprire) const {
  const std::string& nume = apel.Function.Name;
  const std::string argumente = apel.Function.Arguments.empty() ? "{}" : apel.Function.Arguments;
  UnelteExterne* externe = exec.Externe();
  const bool externa = externe != nullptr && externe->NecesitaAprobare(nume);
  const bool supusaPortii = externa || necesitaAprobare(nume);
  const Reguli reguli =
      supusaPortii ? reguliCurente(conv, store.get()) : Reguli{conv.Acces, conv.Mod};

  bool oferita = false;
  for (const auto& u : Unelte(reguli.acces, externe)) oferita = oferita || u.Function.Name == nume;
  if (!oferita) return "unealta necunoscuta: " + nume;

  if (supusaPortii && reguli.mod == "aprobare") {
    Previzualizare p = externa ? externe->Previzualizeaza(nume, argumente)
                               : Poarta::PregatesteCerere(nume, argumente);
    if (!p.Refuz.empty()) return p.Refuz;
    if (!poarta.EstePermis(nume, p.Tinta)) {
      CerereAprobare c;
      c.ID = uuidNou();
      c.ConvID = conv.ID;
      c.Unealta = nume;
      c.Argument = argumenteMascate(nume, argumente);
      c.Titlu = p.Titlu;
      c.Tinta = p.Tinta;
      c.Diff = p.Diff;
      c.Adaugate = p.Adaugate;
      c.Sterse = p.Sterse;
      c.Ceruta = Timp::Acum();
      // The page answers the event by asking for the pending requests: register first.
      poarta.Inregistreaza(c);
      ev anunt = eveniment("aprobare");
      anunt.Unealta = nume;
      anunt.Arg = c.Tinta;
      anunt.CerereID = c.ID;
      emit(anunt);
      if (!poarta.Asteapta(c, oprire)) {
        if (oprire != nullptr && oprire->Cerut()) return std::string(textOprit);
        return std::string(textRespins);
      }
    }
    // A write lands on the file that was shown and checked, not wherever its path leads now.
    if (nume == "scrie_fisier") return exec.Executa(nume, argumente, p.Tinta, oprire);
  }
  return exec.Executa(nume, argumente, {}, oprire);
}
