#pragma once
// Starting a program found on the search path and collecting what it writes. Standard output and
// standard error share one pipe, so the text keeps the order in which the program wrote it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct IesireProces {
  std::string text;    // everything the program wrote (only for ruleazaProces with collection)
  std::string eroare;  // why it failed to start, or how it ended badly; empty on exit status 0
};

// Runs `program` (looked up on PATH) with `argumente`, in the current folder and environment,
// with an empty standard input, and waits for it without any time limit. Each piece of output
// goes to `laIesire` as it arrives (on the calling thread). Never throws.
IesireProces ruleazaProces(const std::string& program, const std::vector<std::string>& argumente,
                           const std::function<void(std::string_view)>& laIesire);

// The same, collecting the whole output into IesireProces::text.
IesireProces ruleazaProces(const std::string& program, const std::vector<std::string>& argumente);
