// Opening Office packages and reading their members, with a hard bound on what a member may
// expand to.
#include <libdeflate.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "office_intern.h"

namespace {

// A libzip error in words the user can read; the library's own text for the rare causes.
std::string textEroareZip(const zip_error_t* eroare) {
  const int cod = zip_error_code_zip(eroare);
  std::string sistem;
  if (zip_error_system_type(eroare) == ZIP_ET_SYS && zip_error_code_system(eroare) != 0) {
    sistem = std::string(" (") + std::strerror(zip_error_code_system(eroare)) + ")";
  }
  switch (cod) {
    case ZIP_ER_NOENT:
      return "fișierul nu există";
    case ZIP_ER_NOZIP:
      return "nu este o arhivă ZIP";
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
      return "arhiva ZIP este deteriorată";
    case ZIP_ER_OPEN:
      return "fișierul nu poate fi deschis" + sistem;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
      return "eroare de citire" + sistem;
    case ZIP_ER_MEMORY:
      return "memorie insuficientă";
    case ZIP_ER_CRC:
      return "suma de control nu se potrivește";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "date comprimate deteriorate";
    case ZIP_ER_COMPNOTSUPP:
      return "metodă de comprimare neacceptată";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "conținut criptat";
    default: {
      zip_error_t copie;
      zip_error_init_with_code(&copie, cod);
      std::string text = zip_error_strerror(&copie);
      zip_error_fini(&copie);
      return text;
    }
  }
}

std::string preaMare(const std::string& nume) {
  return nume + " are peste " + std::to_string(limitaMembruZip >> 20) + " MiB necomprimat";
}

// A deflated member read in one go: the raw bytes through libzip, inflated by libdeflate into
// the declared size, kept only when they fill it exactly and match the declared CRC. Anything
// else (another method, encryption, a size or checksum that does not hold) returns nothing and
// the member is read through libzip's own stream, which reports the fault.
std::optional<std::string> deflatDirect(zip* arhiva, int64_t index, const zip_stat_t& st) {
  constexpr zip_uint64_t necesar = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                                   ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  if ((st.valid & necesar) != necesar || st.comp_method != ZIP_CM_DEFLATE ||
      st.encryption_method != ZIP_EM_NONE || st.size == 0 || st.size > limitaMembruZip ||
      st.comp_size == 0 || st.comp_size > limitaMembruZip)
    return std::nullopt;
  zip_file_t* membru = zip_fopen_index(arhiva, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
  if (!membru) return std::nullopt;
  std::string comprimat(static_cast<std::size_t>(st.comp_size), '\0');
  const zip_int64_t citit = zip_fread(membru, comprimat.data(), comprimat.size());
  zip_fclose(membru);
  if (citit != static_cast<zip_int64_t>(comprimat.size())) return std::nullopt;

  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!d) return std::nullopt;
  std::string continut(static_cast<std::size_t>(st.size), '\0');
  std::size_t intrat = 0, iesit = 0;
  if (libdeflate_deflate_decompress_ex(d.get(), comprimat.data(), comprimat.size(), continut.data(),
                                       continut.size(), &intrat, &iesit) != LIBDEFLATE_SUCCESS ||
      intrat != comprimat.size() || iesit != continut.size() ||
      libdeflate_crc32(0, continut.data(), continut.size()) != st.crc)
    return std::nullopt;
  return continut;
}

}  // namespace

void InchideZip::operator()(zip* arhiva) const {
  if (arhiva) zip_discard(arhiva);
}

Rezultat<ArhivaZip> deschideZip(const std::string& cale) {
  std::error_code ec;
  if (std::filesystem::is_directory(cale, ec)) return Eroare{"este un dosar, nu un fișier"};
  int cod = 0;
  zip* arhiva = zip_open(cale.c_str(), ZIP_RDONLY, &cod);
  if (!arhiva) {
    zip_error_t eroare;
    zip_error_init_with_code(&eroare, cod);
    std::string text = textEroareZip(&eroare);
    zip_error_fini(&eroare);
    return Eroare{text};
  }
  return ArhivaZip(arhiva);
}

Rezultat<std::string> continutZip(zip* arhiva, const std::string& nume) {
  if (!arhiva) return Eroare{"arhiva nu este deschisă"};
  // Raw names and a linear search: the first member equal byte for byte, without any guessing
  // of the name's encoding.
  const zip_int64_t index = zip_name_locate(arhiva, nume.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return Eroare{"lipsește " + nume};
  return continutMembru(arhiva, index, nume);
}

Rezultat<std::string> continutMembru(zip* arhiva, int64_t index, const std::string& nume) {
  if (!arhiva || index < 0) return Eroare{"lipsește " + nume};
  zip_stat_t st;
  zip_stat_init(&st);
  std::size_t declarat = 0;
  if (zip_stat_index(arhiva, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
      (st.valid & ZIP_STAT_SIZE)) {
    if (st.size > limitaMembruZip) return Eroare{preaMare(nume)};
    declarat = static_cast<std::size_t>(st.size);
    if (auto direct = deflatDirect(arhiva, index, st)) return std::move(*direct);
  }

  zip_file_t* membru = zip_fopen_index(arhiva, static_cast<zip_uint64_t>(index), 0);
  if (!membru) return Eroare{"nu pot citi " + nume + ": " + textEroareZip(zip_get_error(arhiva))};

  // The declared size may lie: read at most one byte past the bound, whatever the header says.
  std::string continut;
  continut.reserve(declarat + 1);
  constexpr std::size_t bucata = 64 * 1024;
  std::string eroare;
  while (true) {
    // The declared size (plus one byte, to meet the end) in one go; more only if the header lied.
    const std::size_t vechi = continut.size();
    const std::size_t cer =
        std::min(vechi == 0 ? declarat + 1 : bucata, limitaMembruZip + 1 - vechi);
    continut.resize(vechi + cer);
    const zip_int64_t citit = zip_fread(membru, continut.data() + vechi, cer);
    if (citit < 0) {
      eroare = "nu pot citi " + nume + ": " + textEroareZip(zip_file_get_error(membru));
      break;
    }
    continut.resize(vechi + static_cast<std::size_t>(citit));
    if (citit == 0) break;
    if (continut.size() > limitaMembruZip) {
      eroare = preaMare(nume);
      break;
    }
  }
  zip_fclose(membru);
  if (!eroare.empty()) return Eroare{eroare};
  return continut;
}
