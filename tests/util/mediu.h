#pragma once
// The process environment changed for the life of an object and put back afterwards: one
// variable set or removed, or a whole temporary home.
#include <filesystem>
#include <optional>
#include <string>

#include "util/temp.h"

// Sets the variable (removes it when `valoare` is null); its old value, or its absence, comes
// back when the object goes away.
class VariabilaMediu {
 public:
  VariabilaMediu(std::string nume, const char* valoare);
  ~VariabilaMediu();
  VariabilaMediu(const VariabilaMediu&) = delete;
  VariabilaMediu& operator=(const VariabilaMediu&) = delete;

 private:
  std::string nume_;
  std::optional<std::string> vechi_;
};

// HOME at a fresh temporary folder, and XDG_CONFIG_HOME at its ".config" (the data folder follows
// XDG_CONFIG_HOME first), so that nothing reaches the user's own files. Both variables come back
// and the folder is removed with everything in it when the object goes away.
class AcasaTemporara {
 public:
  AcasaTemporara();
  const std::filesystem::path& cale() const { return dosar_.cale(); }
  std::string operator/(const std::string& nume) const { return dosar_ / nume; }

 private:
  DosarTemporar dosar_;  // declared first: removed after the variables are back
  VariabilaMediu home_;
  VariabilaMediu config_;
};
