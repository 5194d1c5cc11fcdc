// --help, --version and a bad argument, the same for both programs.
#include "platforma/argumente.h"

#include <cstdio>
#include <string>

namespace {

// Flushed at once so the text is out before the caller returns its status and the program ends.
void scrie(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
}

}  // namespace

std::string folosire(const Informativ& info) {
  auto linie = [](std::string_view optiune, std::string_view explicatie) {
    std::string l = "  " + std::string(optiune);
    // Padded to 13 columns: "  --help" is 8 characters and gets 5 spaces, "  --version" is 11 and
    // gets 2.
    l.resize(13, ' ');  // the explanations start in one column
    return l + std::string(explicatie) + "\n";
  };
  std::string sintaxa, optiuni;
  // A program's own option goes first, both in the syntax line and in the option list.
  if (!info.optiune.empty()) {
    sintaxa = std::string(info.optiune) + " | ";
    optiuni = linie(info.optiune, info.explicatie);
  }
  return "folosire: " + std::string(info.program) + " [" + sintaxa + "--help | --version]\n" +
         std::string(info.descriere) + "\n\n" + optiuni +
         linie("--help", "arată acest text și iese") +
         linie("--version", "arată versiunea și iese");
}

std::optional<int> raspundeInformativ(int argc, char** argv, const Informativ& info) {
  bool ajutor = false, versiune = false;
  // Every argument is looked at, so --help wins over --version whatever their order; anything else
  // is left for the caller.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    ajutor = ajutor || a == "--help";
    versiune = versiune || a == "--version";
  }
  if (ajutor) {
    scrie(stdout, folosire(info));
    return 0;
  }
  if (versiune) {
    scrie(stdout, std::string(info.program) + " " + std::string(info.versiune) + "\n");
    return 0;
  }
  return std::nullopt;
}

int argumentGresit(const Informativ& info, std::string_view mesaj) {
  // The message comes first, then the whole usage text, all on stderr, while --help writes the
  // usage to stdout.
  scrie(stderr, std::string(info.program) + ": " + std::string(mesaj) + "\n" + folosire(info));
  return 2;
}
