#pragma once
// Reaching outside the machine: web search, page fetch and remote commands over SSH.
// Every public function here keeps no state and may run on many threads at once; none of them
// fails with an error: a failure is a text for the model.
#include <map>
#include <string>
#include <string_view>

#include "platforma/http.h"
#include "platforma/rezultat.h"

namespace re2 {
class RE2;
}

// --- Web search -------------------------------------------------------------------------------

// The search engine's HTML results page (answers a form POST with plain HTML).
inline constexpr std::string_view adresaMotorCautare = "https://html.duckduckgo.com/html/";

// Searches the web; the numbered results as Markdown for the model.
std::string CautaWeb(const std::string& interogare);
// The same, against the results page at `adresaMotor` (tests point it at a local server).
std::string CautaWeb(const std::string& interogare, const std::string& adresaMotor);

// The twelve headers of a desktop browser sent with every web request, built once.
const std::map<std::string, std::string>& anteteBrowser();
// Sets every header of anteteBrowser() on the request, replacing any value it had for that name
// (names compared without regard to case).
void puneAntete(CerereHTTP& cerere);

// "<[^>]+>": any tag, compiled once.
const re2::RE2& reTaguri();
// An HTML fragment as plain text: tags removed, seven entities decoded in one left-to-right
// pass (decoded text is not scanned again), white space trimmed from both ends.
std::string faraTaguri(std::string_view html);
// A result link's target: the part after "uddg=" decoded as a query component and cut at
// "&rut="; the link unchanged when it has no "uddg=" or the decoding fails.
std::string curataLink(std::string_view link);

// --- Page fetch -------------------------------------------------------------------------------

// Fetches a web page (http or https only, redirects included) as plain text.
std::string DeschidePagina(const std::string& adresa);
// The readable text of an HTML page: hidden elements removed, block ends as line breaks, tags
// gone, blank runs squeezed, cut at 40000 bytes.
std::string textPagina(std::string html);

// Checks a web address before any request is built: no control characters, valid percent
// escapes outside the query, only host characters in the host and digits in the port.
Rezultat<void> valideazaAdresa(std::string_view adresa);

// --- Remote command ---------------------------------------------------------------------------

// Runs one command on `gazda` ("host" or "host:port"; port 22 when there is no ":") over SSH
// with password authentication, checking the host key against ~/.ssh/known_hosts (read only).
std::string RuleazaSSH(const std::string& gazda, const std::string& utilizator,
                       const std::string& parola, const std::string& comanda);
// The same, with the known-hosts list read from `caleKnownHosts`.
std::string RuleazaSSH(const std::string& gazda, const std::string& utilizator,
                       const std::string& parola, const std::string& comanda,
                       const std::string& caleKnownHosts);
