/*
 * Whole-file helpers in binary mode, so bytes such as "\r\n" pass through unchanged.
 */
#include "util/fisier.h"

#include <fstream>
#include <iterator>
#include <system_error>

std::string citesteTot(const std::filesystem::path& cale) {
  std::ifstream f(cale, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void scrieTot(const std::filesystem::path& cale, const std::string& continut) {
  std::error_code ec;
  // A failure to create the folders is ignored; the open below then fails and nothing is written.
  if (cale.has_parent_path()) std::filesystem::create_directories(cale.parent_path(), ec);
  std::ofstream(cale, std::ios::binary | std::ios::trunc) << continut;
}
