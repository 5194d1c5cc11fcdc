#pragma once
// Times as the store keeps them: an instant to the nanosecond with its zone offset and
// abbreviation, and for clock times of this run a monotonic reading that only the writer uses.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platforma/rezultat.h"

struct Timp {
  std::chrono::sys_time<std::chrono::nanoseconds> clipa{};  // the instant, UTC based
  int32_t decalaj = 0;  // the zone's offset from UTC, in seconds
  std::string zona;     // the zone's abbreviation ("EET"); empty when the zone has none
  std::optional<std::chrono::nanoseconds> monoton;  // set only for clock times of this run

  // The current time in the local zone, with its monotonic reading.
  static Timp Acum();
  bool operator==(const Timp& alt) const { return clipa == alt.clipa && decalaj == alt.decalaj; }
};

// The stored text form: "2025-03-14 10:22:33.1234567 +0200 EET m=+5.123456789".
std::string textTimp(const Timp& t);
// Reads every stored form back; an error for a text that fits none of them.
Rezultat<Timp> citesteTimp(std::string_view text);
// RFC 3339 with up to nine fractional digits (trailing zeros dropped) and "Z" for offset zero.
std::string rfc3339(const Timp& t);
