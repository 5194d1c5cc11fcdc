#pragma once
// The informative arguments both programs answer: --help prints the usage, --version the name
// and version, each on stdout, and the program then ends with status 0.
#include <optional>
#include <string>
#include <string_view>

struct Informativ {
  std::string_view program;    // "velkora"
  std::string_view versiune;   // from the build's one version
  std::string_view descriere;  // what the program does, one line
  // The program's own option besides these two ("--port N") and what it sets; empty for none.
  std::string_view optiune = {}, explicatie = {};
};

// The usage text, ending in a newline: the syntax line, the description and one line for each
// option, --help and --version last.
std::string folosire(const Informativ& info);

// The status to end with when the arguments ask for --help or --version (help wins when both
// are given), or nullopt to go on with the other arguments.
std::optional<int> raspundeInformativ(int argc, char** argv, const Informativ& info);

// Writes "<program>: <mesaj>" and the usage to stderr; the status for a bad argument, 2.
int argumentGresit(const Informativ& info, std::string_view mesaj);
