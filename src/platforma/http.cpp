#include "platforma/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platforma/text.h"

namespace {

constexpr std::size_t tamponInitial = 64 * 1024;
constexpr std::size_t linieMaxima = 8 * 1024 * 1024;

// curl_global_init is not thread-safe and must run once before any handle exists.
void pornesteCurl() {
  static std::once_flag odata;
  std::call_once(odata, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct StergeCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct StergeAntete {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct StergeUrl {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// What one transfer gathers while curl calls back.
struct Transfer {
  CURL* curl = nullptr;
  const std::function<bool(long)>* laStatus = nullptr;
  const std::function<bool(std::string_view)>* peLinie = nullptr;
  std::size_t limita = 0;
  bool partial = false;  // a failure after the final head ends the body (TrimitePartial)

  bool statusVazut = false;
  bool locatie = false;     // the head being read names a redirect target
  bool antetFinal = false;  // the head of the answer that is not followed further has arrived
  bool linii = false;       // the body streams as lines; otherwise it is collected up to `limita`
  bool oprit = false;       // we stopped the transfer on purpose: not an error
  std::string eroare;       // our own reason for stopping with an error
  RaspunsHTTP raspuns;
  std::string rest;  // the unfinished line

  // Runs `laStatus` once, when the first byte of the final body arrives or the transfer ends.
  void status() {
    if (statusVazut) return;
    statusVazut = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &raspuns.status);
    linii = laStatus == nullptr || (*laStatus)(raspuns.status);
  }

  // One line of an answer's head. curl follows a redirect by itself and an interim 1xx answer
  // is followed by another head, so only a head without either is final.
  void antet(std::string_view linie) {
    if (linie.starts_with("HTTP/")) {
      locatie = false;
      return;
    }
    constexpr std::string_view nume = "location:";
    if (linie.size() >= nume.size() &&
        std::equal(nume.begin(), nume.end(), linie.begin(),
                   [](char a, char b) { return a == literaMicaAscii(b); })) {
      locatie = true;
    }
    if (linie == "\r\n" || linie == "\n") {
      long cod = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &cod);
      antetFinal = cod >= 200 && !(cod >= 300 && cod < 400 && locatie);
    }
  }

  bool trimiteLinie(std::string_view l) {
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (!(*peLinie)(l)) {
      oprit = true;
      return false;
    }
    return true;
  }

  // Returns false to stop the transfer.
  bool primeste(const char* date, std::size_t n) {
    status();
    if (oprit) return false;
    if (!linii || peLinie == nullptr) {
      std::size_t loc = limita - raspuns.corp.size();
      if (n > loc) {
        raspuns.corp.append(date, loc);
        raspuns.depasit = true;
        oprit = true;
        return false;
      }
      raspuns.corp.append(date, n);
      return true;
    }
    std::string_view bloc(date, n);
    while (!bloc.empty()) {
      auto nl = bloc.find('\n');
      if (nl == std::string_view::npos) {
        if (rest.size() + bloc.size() > linieMaxima) return preaLunga();
        if (rest.capacity() < tamponInitial) rest.reserve(tamponInitial);
        rest.append(bloc);
        return true;
      }
      if (rest.empty()) {
        if (nl > linieMaxima) return preaLunga();
        if (!trimiteLinie(bloc.substr(0, nl))) return false;
      } else {
        if (rest.size() + nl > linieMaxima) return preaLunga();
        rest.append(bloc.substr(0, nl));
        bool mai = trimiteLinie(rest);
        rest.clear();
        if (!mai) return false;
      }
      bloc.remove_prefix(nl + 1);
    }
    return true;
  }

  bool preaLunga() {
    eroare = "linie prea lungă în răspunsul serverului (peste 8 MiB)";
    return false;
  }

  // The last line when the body ends without a line feed.
  void termina() {
    status();
    if (linii && peLinie != nullptr && !oprit && eroare.empty() && !rest.empty()) {
      trimiteLinie(rest);
      rest.clear();
    }
  }
};

// Runs during every step of the transfer: a non-zero return aborts it.
int laProgres(void* oprire, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const SemnalOprire*>(oprire)->Cerut() ? 1 : 0;
}

// Runs the transfer on a multi handle of its own. The stop flag is checked by the progress
// callback inside curl and after every wait; a stop wakes the wait in curl_multi_poll through
// curl_multi_wakeup, so a transfer blocked on a silent server ends at once instead of at curl's
// next progress tick (up to a second later). Leaving before the end closes the connection.
CURLcode transfera(CURL* c, const SemnalOprire* oprire) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                              curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLM* m = multi.get();
  CURLcode rezultat = CURLE_OK;
  {
    const auto abonare = SemnalOprire::LaOprire(oprire, [m] { curl_multi_wakeup(m); });
    for (;;) {
      int active = 0;
      if (curl_multi_perform(m, &active) != CURLM_OK) {
        rezultat = CURLE_FAILED_INIT;
        break;
      }
      if (active == 0) {
        int ramase = 0;
        rezultat = CURLE_GOT_NOTHING;
        while (CURLMsg* mesaj = curl_multi_info_read(m, &ramase)) {
          if (mesaj->msg == CURLMSG_DONE) rezultat = mesaj->data.result;
        }
        break;
      }
      if (oprire != nullptr && oprire->Cerut()) {
        rezultat = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      if (curl_multi_poll(m, nullptr, 0, 1000, nullptr) != CURLM_OK) {
        rezultat = CURLE_FAILED_INIT;
        break;
      }
    }
  }
  curl_multi_remove_handle(m, c);
  return rezultat;
}

std::size_t laDate(char* date, std::size_t marime, std::size_t nr, void* t) {
  auto* transfer = static_cast<Transfer*>(t);
  std::size_t n = marime * nr;
  // Anything but n makes curl stop with CURLE_WRITE_ERROR.
  return transfer->primeste(date, n) ? n : 0;
}

std::size_t laAntet(char* date, std::size_t marime, std::size_t nr, void* t) {
  static_cast<Transfer*>(t)->antet(std::string_view(date, marime * nr));
  return marime * nr;
}

// The reason of a failed transfer in the user's language.
std::string textEroare(CURLcode cod, const char* detalii, const std::string& url) {
  std::string motiv;
  switch (cod) {
    case CURLE_OPERATION_TIMEDOUT:
      motiv = "timpul de așteptare a expirat";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      motiv = "nu găsesc gazda adresei " + url;
      break;
    case CURLE_COULDNT_RESOLVE_PROXY:
      motiv = "nu găsesc proxy-ul";
      break;
    case CURLE_COULDNT_CONNECT:
      motiv = "conexiunea a fost refuzată sau gazda nu se poate atinge";
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      motiv = "prea multe redirecționări (cel mult 10)";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      motiv = "protocol nepermis (doar http și https)";
      break;
    case CURLE_URL_MALFORMAT:
      motiv = "adresă greșită: " + url;
      break;
    case CURLE_GOT_NOTHING:
      motiv = "serverul a închis conexiunea fără răspuns";
      break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      motiv = "conexiunea s-a întrerupt în timpul transferului";
      break;
    case CURLE_BAD_CONTENT_ENCODING:
      motiv = "răspuns comprimat greșit";
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      motiv = "conexiunea securizată a eșuat";
      break;
    default:
      motiv = "cererea HTTP a eșuat";
      break;
  }
  std::string d = detalii != nullptr ? detalii : "";
  if (d.empty()) d = curl_easy_strerror(cod);
  return motiv + " (" + d + ")";
}

Rezultat<RaspunsHTTP> executa(const CerereHTTP& cerere, std::chrono::milliseconds timeoutClient,
                              Transfer& t) {
  pornesteCurl();
  std::unique_ptr<CURL, StergeCurl> curl(curl_easy_init());
  if (!curl) return Eroare{"nu pot pregăti cererea HTTP"};
  CURL* c = curl.get();
  t.curl = c;
  char detalii[CURL_ERROR_SIZE] = {0};

  auto timeout = cerere.timeout.count() > 0 ? cerere.timeout : timeoutClient;
  curl_easy_setopt(c, CURLOPT_URL, cerere.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalii);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // every encoding curl decodes, gzip included
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 64L * 1024);
  if (timeout.count() > 0)
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, laDate);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  if (t.partial) {
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, laAntet);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  }
  if (cerere.oprire != nullptr) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, laProgres);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, cerere.oprire);
  }

  if (cerere.metoda == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else if (cerere.metoda == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, cerere.metoda.c_str());
  }
  if (cerere.metoda != "GET" && (!cerere.corp.empty() || cerere.metoda == "POST")) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(cerere.corp.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, cerere.corp.data());
  }

  // curl_slist_append keeps the list's head and leaves the list untouched when it fails.
  curl_slist* lista = nullptr;
  auto adaugaAntet = [&lista](const std::string& linie) {
    if (curl_slist* noua = curl_slist_append(lista, linie.c_str())) lista = noua;
  };
  for (const auto& [nume, valoare] : cerere.antete) {
    adaugaAntet(valoare.empty() ? nume + ";" : nume + ": " + valoare);
  }
  // curl adds "Expect: 100-continue" to larger bodies; the servers here gain nothing by it.
  if (cerere.metoda != "GET") adaugaAntet("Expect:");
  std::unique_ptr<curl_slist, StergeAntete> antete(lista);
  if (lista != nullptr) curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista);

  CURLcode cod = transfera(c, cerere.oprire);
  // A transfer that ended anyway as the stop came keeps its outcome.
  if (cod != CURLE_OK && cerere.oprire != nullptr && cerere.oprire->Cerut())
    return Eroare{std::string(textOprit)};
  if (!t.eroare.empty()) return Eroare{t.eroare};
  if (cod == CURLE_WRITE_ERROR && t.oprit) cod = CURLE_OK;
  if (cod != CURLE_OK) {
    if (!t.partial || !t.antetFinal) return Eroare{textEroare(cod, detalii, cerere.url)};
    t.raspuns.intrerupt = textEroare(cod, detalii, cerere.url);
  }
  t.termina();
  if (!t.eroare.empty()) return Eroare{t.eroare};
  return std::move(t.raspuns);
}

}  // namespace

ClientHTTP::ClientHTTP(std::chrono::milliseconds timeout) : timeout_(timeout) {
  pornesteCurl();
}

ClientHTTP::~ClientHTTP() = default;

Rezultat<RaspunsHTTP> ClientHTTP::Trimite(const CerereHTTP& cerere, std::size_t limita) const {
  Transfer t;
  t.limita = limita;
  return executa(cerere, timeout_, t);
}

Rezultat<RaspunsHTTP> ClientHTTP::TrimitePartial(const CerereHTTP& cerere,
                                                 std::size_t limita) const {
  Transfer t;
  t.limita = limita;
  t.partial = true;
  return executa(cerere, timeout_, t);
}

Rezultat<long> ClientHTTP::Linii(const CerereHTTP& cerere,
                                 const std::function<bool(long status)>& laStatus,
                                 const std::function<bool(std::string_view linie)>& peLinie) const {
  Transfer t;
  t.laStatus = &laStatus;
  t.peLinie = &peLinie;
  t.limita = 0;
  auto r = executa(cerere, timeout_, t);
  if (!r.ok()) return Eroare{r.eroare()};
  return r->status;
}

Rezultat<RaspunsHTTP> ClientHTTP::LiniiSauCorp(
    const CerereHTTP& cerere, const std::function<bool(long status)>& laStatus,
    const std::function<bool(std::string_view linie)>& peLinie, std::size_t limita) const {
  Transfer t;
  t.laStatus = &laStatus;
  t.peLinie = &peLinie;
  t.limita = limita;
  return executa(cerere, timeout_, t);
}

Rezultat<void> ClientHTTP::VerificaAdresa(const std::string& url) {
  pornesteCurl();
  std::unique_ptr<CURLU, StergeUrl> u(curl_url());
  if (!u) return Eroare{"nu pot citi adresa " + url};
  CURLUcode cod = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (cod != CURLUE_OK) {
    return Eroare{"adresă greșită „" + url + "”: " + curl_url_strerror(cod)};
  }
  char* gazda = nullptr;
  if (curl_url_get(u.get(), CURLUPART_HOST, &gazda, 0) != CURLUE_OK || gazda == nullptr ||
      gazda[0] == '\0') {
    curl_free(gazda);
    return Eroare{"adresă greșită „" + url + "”: lipsește gazda"};
  }
  curl_free(gazda);
  return {};
}
