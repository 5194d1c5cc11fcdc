// The fatal log line shared by both shells, and the way their programs end.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platforma/jurnal.h"

std::string linieJurnal(const std::string& mesaj) {
  std::time_t acum = std::time(nullptr);
  std::tm local{};
  localtime_r(&acum, &local);
  char data[32];
  std::strftime(data, sizeof data, "%Y/%m/%d %H:%M:%S", &local);
  return std::string(data) + " " + mesaj;
}

void iesireFatala(const std::string& mesaj) {
  std::string linie = linieJurnal(mesaj) + "\n";
  std::fwrite(linie.data(), 1, linie.size(), stderr);
  std::fflush(stderr);
  std::fflush(stdout);
  // At once: running tasks are not awaited and static objects are not torn down under them.
  _exit(1);
}

void incheieProgram(const Rezultat<void>& rezultat) {
  if (!rezultat.ok()) iesireFatala(rezultat.eroare());
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}
