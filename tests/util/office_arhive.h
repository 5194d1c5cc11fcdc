#pragma once
// Small Office packages written by the tests themselves with libzip, for the cases no Office
// writer produces on purpose: missing parts, broken XML, unreadable or oversized members.
#include <gtest/gtest.h>
#include <zip.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/fisier.h"

struct Membru {
  std::string nume, continut;
  bool stocat = false;  // kept uncompressed, so that its bytes can be found and damaged
};

// Writes a ZIP archive holding `membri` in the given order, deflated at level 1 unless stored.
inline void scrieZip(const std::string& cale, const std::vector<Membru>& membri) {
  int eroare = 0;
  zip_t* z = zip_open(cale.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &eroare);
  ASSERT_NE(z, nullptr) << "zip_open " << eroare;
  for (const auto& m : membri) {
    zip_source_t* sursa = zip_source_buffer(z, m.continut.data(), m.continut.size(), 0);
    ASSERT_NE(sursa, nullptr);
    const zip_int64_t i = zip_file_add(z, m.nume.c_str(), sursa, ZIP_FL_ENC_RAW);
    ASSERT_GE(i, 0) << zip_strerror(z);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i),
                             m.stocat ? ZIP_CM_STORE : ZIP_CM_DEFLATE, m.stocat ? 0 : 1);
  }
  ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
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

// Changes the first byte of the first occurrence of `text` in the archive's bytes: the member
// that holds it then fails its checksum when read.
inline void stricaOctet(const std::string& cale, const std::string& text) {
  std::string date = citesteTot(cale);
  const auto poz = date.find(text);
  ASSERT_NE(poz, std::string::npos);
  date[poz] = static_cast<char>(date[poz] ^ 0x20);
  scrieTot(cale, date);
}

// A member 64 MiB + 1 byte long, deflated once per test program (about 290 KiB compressed):
// a ZIP bomb in miniature. The returned archive holds it as its only member.
struct FisierBomba {
  std::string cale;
  ~FisierBomba() {
    std::error_code ec;
    std::filesystem::remove(cale, ec);
  }
};
inline const std::string& arhivaBomba() {
  static const FisierBomba fisier{[] {
    std::string c = (std::filesystem::temp_directory_path() /
                     ("velkora-bomba-" + std::to_string(getpid()) + ".zip"))
                        .string();
    scrieZip(c, {{"bomba", std::string((64u << 20) + 1, 'a')}});
    return c;
  }()};
  return fisier.cale;
}

// Like scrieZip, with the bomb's compressed bytes copied (not recompressed) as `numeBomba`.
inline void scrieZipCuBomba(const std::string& cale, const std::string& numeBomba,
                            const std::vector<Membru>& altii) {
  scrieZip(cale, altii);
  int eroare = 0;
  zip_t* sursa = zip_open(arhivaBomba().c_str(), ZIP_RDONLY, &eroare);
  ASSERT_NE(sursa, nullptr);
  zip_t* z = zip_open(cale.c_str(), ZIP_CREATE, &eroare);  // no file yet when `altii` is empty
  ASSERT_NE(z, nullptr);
  zip_source_t* s = zip_source_zip(z, sursa, 0, 0, 0, -1);
  ASSERT_NE(s, nullptr) << zip_strerror(z);
  ASSERT_GE(zip_file_add(z, numeBomba.c_str(), s, ZIP_FL_ENC_RAW), 0) << zip_strerror(z);
  ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
  zip_discard(sursa);
}
