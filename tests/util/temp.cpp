/*
 * Creates a uniquely named folder under the system temporary directory, and deletes it with all
 * its contents on destruction.
 */
#include "util/temp.h"

#include <cstdlib>
#include <system_error>

DosarTemporar::DosarTemporar() {
  std::string sablon = (std::filesystem::temp_directory_path() / "velkora-test-XXXXXX").string();
  if (mkdtemp(sablon.data()) == nullptr) std::abort();
  cale_ = sablon;
}

DosarTemporar::~DosarTemporar() {
  std::error_code ec;
  // Errors land in ec, so cleanup never throws from the destructor.
  std::filesystem::permissions(cale_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(cale_, ec);
}
