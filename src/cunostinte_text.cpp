// The constant rules of indexing and the cutting of texts into fragments.
#include "cunostinte.h"

#include <algorithm>

#include "cunostinte_intern.h"

const std::set<std::string, std::less<>> extensiiText = {
    ".md",   ".txt",  ".go",  ".py",  ".js",   ".ts",  ".svelte", ".json", ".yaml", ".yml",
    ".toml", ".sh",   ".ps1", ".sql", ".html", ".css", ".rs",     ".java", ".c",    ".h",
    ".cpp",  ".conf", ".ini", ".csv", ".xml",  ".rb",  ".php",    ".env",  ".cfg",
};

bool dosarSarit(std::string_view nume) {
  static constexpr std::string_view sarite[] = {".git", "node_modules", "__pycache__", ".venv",
                                                "venv", "dist",         "build",       "target"};
  if (nume.starts_with(".cache")) return true;
  return std::find(std::begin(sarite), std::end(sarite), nume) != std::end(sarite);
}

std::vector<std::string_view> taieInVederi(std::string_view text) {
  std::vector<std::string_view> fragmente;
  if (doarSpatii(text)) return fragmente;
  std::size_t inceput = 0;  // start of the current fragment in `text`
  std::size_t lungime = 0;  // its length so far, each line counted with its "\n"
  std::size_t pozitie = 0;
  while (true) {
    const std::size_t sfarsit = text.find('\n', pozitie);
    const std::size_t linie = (sfarsit == std::string_view::npos ? text.size() : sfarsit) - pozitie;
    if (lungime > 0 && lungime + linie > kMaxFragment) {
      fragmente.push_back(text.substr(inceput, lungime));
      inceput = pozitie;
      lungime = 0;
    }
    lungime += linie + 1;
    if (sfarsit == std::string_view::npos) break;
    pozitie = sfarsit + 1;
  }
  // The last fragment: its final "\n" lies one past the end of `text`; the caller adds it.
  fragmente.push_back(text.substr(inceput, lungime - 1));
  return fragmente;
}

std::vector<std::string> taieText(std::string_view text) {
  const auto vederi = taieInVederi(text);
  std::vector<std::string> fragmente;
  fragmente.reserve(vederi.size());
  for (std::size_t i = 0; i < vederi.size(); ++i) {
    std::string f(vederi[i]);
    if (i + 1 == vederi.size()) {
      f += '\n';
      if (doarSpatii(f)) break;
    }
    fragmente.push_back(std::move(f));
  }
  return fragmente;
}

std::string kb(int64_t octeti) {
  if (octeti >= 1048576) return std::to_string(octeti / 1048576) + " MB";
  if (octeti >= 1024) return std::to_string(octeti / 1024) + " KB";
  return std::to_string(octeti) + " B";
}
