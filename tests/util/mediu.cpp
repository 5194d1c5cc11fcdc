/*
 * Each variable's previous value is saved before it is changed and put back by the destructor; the
 * temporary home uses this for HOME and XDG_CONFIG_HOME.
 */
#include "util/mediu.h"

#include <cstdlib>
#include <utility>

VariabilaMediu::VariabilaMediu(std::string nume, const char* valoare) : nume_(std::move(nume)) {
  if (const char* v = std::getenv(nume_.c_str())) vechi_ = v;
  if (valoare != nullptr) {
    setenv(nume_.c_str(), valoare, 1);
  } else {
    unsetenv(nume_.c_str());
  }
}

VariabilaMediu::~VariabilaMediu() {
  if (vechi_) {
    setenv(nume_.c_str(), vechi_->c_str(), 1);
  } else {
    unsetenv(nume_.c_str());
  }
}

// dosar_ is built before these initializers run, so its path already exists when both variables
// point at it.
AcasaTemporara::AcasaTemporara()
    : home_("HOME", dosar_.cale().c_str()),
      config_("XDG_CONFIG_HOME", (dosar_.cale() / ".config").c_str()) {}
