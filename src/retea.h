#pragma once
// Reaching outside the machine: web search, page fetch and remote commands over SSH.
// Every public function here keeps no state and may run on many threads at once; none of them
// fails with an error: a failure is a text for the model.
#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "platforma/http.h"
#include "platforma/oprire.h"
#include "platforma/rezultat.h"

namespace re2 {
class RE2;
}

// --- Web search -------------------------------------------------------------------------------

// The search engine's HTML results page (answers a form POST with plain HTML).
inline constexpr std::string_view adresaMotorCautare = "https://html.duckduckgo.com/html/";

// The whole time of one search request and of one page fetch.
inline constexpr std::chrono::seconds timeoutCautare{25};
inline constexpr std::chrono::seconds timeoutPagina{30};

// Searches the web; the numbered results as Markdown for the model. A raised `oprire` aborts
// the transfer; the result is then textOprit (the same for the page fetch and SSH below).
std::string CautaWeb(const std::string& interogare, const SemnalOprire* oprire = nullptr);
// The same, against the results page at `adresaMotor` (tests point it at a local server).
std::string CautaWeb(const std::string& interogare, const std::string& adresaMotor,
                     std::chrono::milliseconds timeout = timeoutCautare,
                     const SemnalOprire* oprire = nullptr);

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

// Fetches a web page (http or https only, redirects included) as plain text. A body that breaks
// once the answer's head has arrived (closed early, too slow, badly compressed) ends there and
// what came of it is read.
std::string DeschidePagina(const std::string& adresa,
                           std::chrono::milliseconds timeout = timeoutPagina,
                           const SemnalOprire* oprire = nullptr);
// The readable text of an HTML page: hidden elements removed, block ends as line breaks, tags
// gone, blank runs squeezed, cut at 40000 bytes.
std::string textPagina(std::string html);

// Checks a web address before any request is built: no control characters, valid percent
// escapes outside the query, only host characters in the host and digits in the port.
Rezultat<void> valideazaAdresa(std::string_view adresa);
// The address as it is fetched: in the path, the query and the fragment every byte that may not
// stand there raw (space, ", <, >, \, ^, `, {, |, }, control bytes, bytes from 0x80) becomes a
// %XX escape; "%" stays, so existing escapes are kept. The scheme and the authority are left as
// they are: the host has its own rule.
std::string codificaAdresa(std::string_view adresa);

// --- Remote command ---------------------------------------------------------------------------

// Runs one command on `gazda` ("host" or "host:port"; port 22 when there is no ":") over SSH
// with password authentication, checking the host key against ~/.ssh/known_hosts (read only).
// A stop closes the connection, which ends the session and its channel on the server too.
std::string RuleazaSSH(const std::string& gazda, const std::string& utilizator,
                       const std::string& parola, const std::string& comanda,
                       const SemnalOprire* oprire = nullptr);
// The same, with the known-hosts list read from `caleKnownHosts`.
std::string RuleazaSSH(const std::string& gazda, const std::string& utilizator,
                       const std::string& parola, const std::string& comanda,
                       const std::string& caleKnownHosts, const SemnalOprire* oprire = nullptr);
