#pragma once
// Small Office packages written by the tests themselves with libzip, for the cases no Office
// writer produces on purpose: missing parts, broken XML, unreadable or oversized members.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct Membru {
  std::string nume, continut;
};

// Writes a ZIP archive holding `membri` in the given order, deflated at level 1.
inline void scrieZip(const std::string& cale, const std::vector<Membru>& membri) {
  int eroare = 0;
  zip_t* z = zip_open(cale.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &eroare);
  ASSERT_NE(z, nullptr) << "zip_open " << eroare;
  for (const auto& m : membri) {
    zip_source_t* sursa = zip_source_buffer(z, m.continut.data(), m.continut.size(), 0);
    ASSERT_NE(sursa, nullptr);
    const zip_int64_t i = zip_file_add(z, m.nume.c_str(), sursa, ZIP_FL_ENC_RAW);
    ASSERT_GE(i, 0) << zip_strerror(z);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 1);
  }
  ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

inline std::string citesteTot(const std::string& cale) {
  std::ifstream f(cale, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void scrieTot(const std::string& cale, const std::string& continut) {
  std::ofstream f(cale, std::ios::binary | std::ios::trunc);
  f << continut;
}

// Rewrites the declared uncompressed size of every member (local and central headers) to
// `marime`, as a forged archive would.
inline void minteMarimea(const std::string& cale, uint32_t marime) {
  std::string date = citesteTot(cale);
  auto scrie32 = [&](std::size_t poz) {
    for (int k = 0; k < 4; ++k) date[poz + k] = static_cast<char>((marime >> (8 * k)) & 0xFF);
  };
  for (std::size_t i = 0; i + 46 <= date.size(); ++i) {
    if (date.compare(i, 4, "PK\x03\x04") == 0) scrie32(i + 22);
    if (date.compare(i, 4, "PK\x01\x02") == 0) scrie32(i + 24);
  }
  scrieTot(cale, date);
}

// A member this much larger than the readers' bound: a ZIP bomb in miniature (about 65 KiB
// compressed).
inline std::string continutBomba() {
  return std::string((64u << 20) + 1, 'a');
}
