// --help, --version and a bad argument, the same for both programs.
#include "platforma/argumente.h"

#include <cstdio>
#include <string>

namespace {

void scrie(std::FILE* f, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
}

}  // namespace

std::optional<int> raspundeInformativ(int argc, char** argv, const Informativ& info) {
  bool ajutor = false, versiune = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    ajutor = ajutor || a == "--help";
    versiune = versiune || a == "--version";
  }
  if (ajutor) {
    scrie(stdout, info.folosire);
    return 0;
  }
  if (versiune) {
    scrie(stdout, std::string(info.program) + " " + std::string(info.versiune) + "\n");
    return 0;
  }
  return std::nullopt;
}

int argumentGresit(const Informativ& info, std::string_view mesaj) {
  scrie(stderr,
        std::string(info.program) + ": " + std::string(mesaj) + "\n" + std::string(info.folosire));
  return 2;
}
