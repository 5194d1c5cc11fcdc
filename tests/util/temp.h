#pragma once
// A temporary folder removed with everything in it when the object goes away.
#include <filesystem>
#include <string>

class DosarTemporar {
 public:
  DosarTemporar();
  ~DosarTemporar();
  DosarTemporar(const DosarTemporar&) = delete;
  DosarTemporar& operator=(const DosarTemporar&) = delete;
  const std::filesystem::path& cale() const { return cale_; }
  std::string operator/(const std::string& nume) const { return (cale_ / nume).string(); }

 private:
  std::filesystem::path cale_;
};
