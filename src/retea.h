#pragma once
// Reaching outside the machine: web search, page fetch and remote commands over SSH.
#include <string>

// Searches the web; the result text for the model (never fails: failures are texts).
std::string CautaWeb(const std::string& interogare);
// Fetches a web page as plain text (never fails: failures are texts).
std::string DeschidePagina(const std::string& adresa);
// Runs one command on `gazda` over SSH with password authentication (never fails: failures are texts).
std::string RuleazaSSH(const std::string& gazda, const std::string& utilizator,
                       const std::string& parola, const std::string& comanda);
