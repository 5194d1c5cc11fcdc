// The two web tools: a search through the engine's HTML results page, and a page fetched as text.
#include <re2/re2.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "platforma/text.h"
#include "retea.h"

namespace {

constexpr std::size_t limitaCautare = 1 << 20;  // 1 MiB of decoded body
constexpr std::size_t limitaPagina = 4 << 20;   // 4 MiB of decoded body

// Patterns of ASCII text matched byte by byte: any byte that is not the delimiter belongs to a
// run, so invalid UTF-8 in a page never stops a match.
re2::RE2::Options optiuniOctet() {
  // Logging is off, so a pattern that fails to compile reports nothing; the patterns here are
  // fixed literals.
  re2::RE2::Options o;
  o.set_encoding(re2::RE2::Options::EncodingLatin1);
  o.set_log_errors(false);
  return o;
}

// Only http and https are fetched; an address without one of them (or without a host) fails
// the way an unreachable address does, before anything is sent.
Rezultat<void> schemaWeb(std::string_view adresa) {
  const std::size_t doua = adresa.find("://");
  if (doua == std::string_view::npos) {
    return Eroare{"adresa \"" + std::string(adresa) + "\" nu are o schemă http sau https"};
  }
  std::string schema(adresa.substr(0, doua));
  for (char& c : schema) c = literaMicaAscii(c);
  if (schema != "http" && schema != "https") {
    return Eroare{"schema \"" + std::string(adresa.substr(0, doua)) + "\" nu este suportată"};
  }
  const std::string_view dupa = adresa.substr(doua + 3);
  if (dupa.empty() || dupa[0] == '/' || dupa[0] == '?' || dupa[0] == '#') {
    return Eroare{"adresa \"" + std::string(adresa) + "\" nu are nume de gazdă"};
  }
  return {};
}

// application/x-www-form-urlencoded: unreserved bytes stay, a space becomes "+", the rest %XX.
std::string codificaFormular(std::string_view valoare) {
  // Each byte is encoded on its own, so a UTF-8 letter of two bytes becomes two %XX groups; "a
  // b&c" gives "a+b%26c".
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string rez;
  for (const char c : valoare) {
    const auto u = static_cast<unsigned char>(c);
    if (esteAlfanumericAscii(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      rez += c;
    } else if (c == ' ') {
      rez += '+';
    } else {
      rez += '%';
      rez += hex[u >> 4];
      rez += hex[u & 15];
    }
  }
  return rez;
}

}  // namespace

std::string CautaWeb(const std::string& interogare, const SemnalOprire* oprire) {
  return CautaWeb(interogare, std::string(adresaMotorCautare), timeoutCautare, oprire);
}

std::string CautaWeb(const std::string& interogare, const std::string& adresaMotor,
                     std::chrono::milliseconds timeout, const SemnalOprire* oprire) {
  // A malformed address is reported as an error, while an address with a wrong scheme, checked
  // below, is reported as an unreachable engine.
  if (auto r = valideazaAdresa(adresaMotor); !r.ok()) return "eroare: " + r.eroare();
  CerereHTTP cerere;
  cerere.metoda = "POST";
  cerere.url = adresaMotor;
  cerere.corp = "q=" + codificaFormular(interogare);
  cerere.timeout = timeout;
  cerere.oprire = oprire;
  puneAntete(cerere);
  // Appended after puneAntete, so that call cannot remove it.
  cerere.antete.emplace_back("Content-Type", "application/x-www-form-urlencoded");

  if (auto r = schemaWeb(adresaMotor); !r.ok()) {
    return "nu ajung la motorul de căutare: " + r.eroare();
  }
  const ClientHTTP client(cerere.timeout);
  // A body that breaks after the head is read as far as it came.
  const auto raspuns = client.TrimitePartial(cerere, limitaCautare);
  // The stop is consulted only when the request failed, so an answer that fully arrived is used
  // even if a stop came meanwhile.
  if (!raspuns.ok() && oprire != nullptr && oprire->Cerut()) return std::string(textOprit);
  if (!raspuns.ok()) return "nu ajung la motorul de căutare: " + raspuns.eroare();
  const std::string& corp = raspuns->corp;

  // The status codes 202 and 403, or the "anomaly-modal" marker in the body, are all treated as a
  // refusal; snprintf cuts the message to fit the 160 bytes.
  if (raspuns->status == 202 || raspuns->status == 403 ||
      corp.find("anomaly-modal") != std::string::npos) {
    char text[160];
    std::snprintf(
        text, sizeof text,
        "Motorul de căutare a respins cererea (cod %ld). Încearcă din nou peste un minut.",
        raspuns->status);
    return text;
  }

  // The two patterns are compiled once; "(?s)" lets ".*?" span line breaks inside a link, and the
  // non-greedy match stops at the first "</a>".
  static const re2::RE2 reRezultat(
      "(?s)<a[^>]+class=\"result__a\"[^>]+href=\"([^\"]+)\"[^>]*>(.*?)</a>", optiuniOctet());
  static const re2::RE2 reFragment("(?s)<a[^>]+class=\"result__snippet\"[^>]*>(.*?)</a>",
                                   optiuniOctet());
  struct Gasit {
    std::string link, titlu;
  };
  std::vector<Gasit> rezultate;
  std::vector<std::string> fragmente;
  {
    re2::StringPiece rest(corp);
    Gasit r;
    // Results and snippets are scanned separately, at most eight of each, and are paired by their
    // position in the page.
    while (rezultate.size() < 8 && re2::RE2::FindAndConsume(&rest, reRezultat, &r.link, &r.titlu)) {
      rezultate.push_back(r);
    }
  }
  {
    re2::StringPiece rest(corp);
    std::string f;
    while (fragmente.size() < 8 && re2::RE2::FindAndConsume(&rest, reFragment, &f)) {
      fragmente.push_back(f);
    }
  }
  if (rezultate.empty()) return "Nicio potrivire pentru \"" + interogare + "\".";

  std::string text;
  for (std::size_t i = 0; i < rezultate.size(); ++i) {
    text += std::to_string(i + 1) + ". **" + faraTaguri(rezultate[i].titlu) + "**\n   " +
            curataLink(rezultate[i].link) + "\n";
    if (i < fragmente.size()) text += "   " + faraTaguri(fragmente[i]) + "\n";
  }
  return limiteaza(text);
}

std::string textPagina(std::string html) {
  static const re2::RE2 reAscunse[] = {
      {"(?is)<script[^>]*>.*?</script>", optiuniOctet()},
      {"(?is)<style[^>]*>.*?</style>", optiuniOctet()},
      {"(?is)<noscript[^>]*>.*?</noscript>", optiuniOctet()},
      {"(?is)<svg[^>]*>.*?</svg>", optiuniOctet()},
  };
  // Each closing block tag, and any br, becomes a line break before faraTaguri removes the tags,
  // so the page's layout survives as lines.
  static const re2::RE2 reRand("(?i)<(br|/p|/div|/h[1-6]|/li|/tr)[^>]*>", optiuniOctet());
  static const re2::RE2 reRanduriGoale("\\n{3,}", optiuniOctet());
  static const re2::RE2 reSpatii("[ \\t]{2,}", optiuniOctet());

  // Hidden elements are removed with their content first, so script or style text never reaches
  // the plain text; a space replaces each so that the words around it do not join.
  for (const auto& re : reAscunse) re2::RE2::GlobalReplace(&html, re, " ");
  re2::RE2::GlobalReplace(&html, reRand, "\n");
  std::string text = faraTaguri(html);
  // Runs of three or more line breaks become one blank line, and runs of spaces or tabs become one
  // space.
  re2::RE2::GlobalReplace(&text, reRanduriGoale, "\n\n");
  re2::RE2::GlobalReplace(&text, reSpatii, " ");
  return limiteaza(taieSpatii(text));
}

std::string DeschidePagina(const std::string& adresa, std::chrono::milliseconds timeout,
                           const SemnalOprire* oprire) {
  const std::string completa =
      adresa.size() < 4 || adresa.compare(0, 4, "http") != 0 ? "https://" + adresa : adresa;
  if (auto r = valideazaAdresa(completa); !r.ok()) return "eroare: " + r.eroare();
  CerereHTTP cerere;
  cerere.metoda = "GET";
  // The address is validated and its scheme checked as written; only the request carries the
  // encoded form.
  cerere.url = codificaAdresa(completa);
  cerere.timeout = timeout;
  cerere.oprire = oprire;
  puneAntete(cerere);

  if (auto r = schemaWeb(completa); !r.ok()) return "nu pot deschide pagina: " + r.eroare();
  const ClientHTTP client(cerere.timeout);
  auto raspuns = client.TrimitePartial(cerere, limitaPagina);
  if (!raspuns.ok() && oprire != nullptr && oprire->Cerut()) return std::string(textOprit);
  if (!raspuns.ok()) return "nu pot deschide pagina: " + raspuns.eroare();
  return textPagina(std::move(raspuns->corp));
}
