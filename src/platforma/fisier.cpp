/*
 * Wraps the POSIX file calls the rest of the program uses: Descriptor owns a descriptor and closes
 * it, teavaNoua returns a pipe's two ends as Descriptors, citesteMarginit reads a file under a
 * byte bound, the two motiv functions turn errno into Romanian text, and extensie lower-cases a
 * name's extension through litereMici. The only shared state is the C.UTF-8 locale that litereMici
 * creates once.
 */
#include "platforma/fisier.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "platforma/text.h"

namespace {

// Lower case of UTF-8 text, letter by letter (".DOCX" -> ".docx", "Ă" -> "ă"), by the C.UTF-8
// tables so that the process locale plays no part; bytes that are not valid UTF-8 pass through.
std::string litereMici(std::string_view text) {
  // Created on the first call and kept for the process; when C.UTF-8 is absent newlocale gives 0
  // and every non-ASCII byte is copied as it stands.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string rezultat;
  rezultat.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      rezultat += literaMicaAscii(static_cast<char>(b));
      ++i;
      continue;
    }
    // The lead byte gives the sequence length (0xC4 means 2); a stray continuation byte 0x80-0xBF
    // counts as 1 and is copied unchanged.
    const std::size_t lungime = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (!utf8 || lungime == 1 || i + lungime > text.size()) {
      rezultat += text[i++];
      continue;
    }
    // The mask keeps the lead byte's payload bits: for length 2 it is 0xFF >> 3 = 0x1F, so "Ă" (C4
    // 82) gives (0x04 << 6) | 0x02 = U+0102, which lowers to U+0103 and is written as C4 83.
    char32_t cp = b & (0xFF >> (lungime + 1));
    bool bun = true;
    for (std::size_t k = 1; k < lungime; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) bun = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t mic =
        bun ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8)) : cp;
    // Only same-length mappings are taken, so the text never changes its byte layout oddly (and
    // no other letter turns into an ASCII one: the Kelvin sign stays itself).
    const std::size_t lungimeMic = mic < 0x80 ? 1 : mic < 0x800 ? 2 : mic < 0x10000 ? 3 : 4;
    // The Kelvin sign U+212A takes 3 bytes but lowers to "k" in 1, so the lengths differ and the
    // original bytes are kept.
    if (!bun || mic == cp || lungimeMic != lungime) {
      rezultat.append(text.substr(i, lungime));
    } else {
      adaugaUtf8(rezultat, static_cast<uint32_t>(mic));
    }
    i += lungime;
  }
  return rezultat;
}

}  // namespace

// A self-move must not close the descriptor it is about to take over.
Descriptor& Descriptor::operator=(Descriptor&& alt) noexcept {
  if (this != &alt) {
    inchide();
    fd_ = alt.elibereaza();
  }
  return *this;
}

void Descriptor::inchide() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<Teava> teavaNoua() {
  int capete[2];
  // pipe2 sets close-on-exec together with creating the pipe, so a program started from another
  // thread in between never inherits either end.
  if (::pipe2(capete, O_CLOEXEC) != 0) return std::nullopt;
  return Teava{Descriptor(capete[0]), Descriptor(capete[1])};
}

CitireMarginita citesteMarginit(const std::string& cale, std::size_t limita, Depasire depasire) {
  CitireMarginita c;
  // The Descriptor closes the file on each return below, the exception path included.
  const Descriptor d(::open(cale.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (d.fd() < 0) {
    c.cod = errno;
    return c;
  }
  struct stat st {};
  if (::fstat(d.fd(), &st) != 0) {
    c.cod = errno;
    return c;
  }
  if (S_ISDIR(st.st_mode)) {
    c.cod = EISDIR;
    return c;
  }
  const bool obisnuit = S_ISREG(st.st_mode);
  // A regular file's size is only a hint (it may grow or shrink before the read); for other kinds
  // it is not looked at.
  const auto marime = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  if (obisnuit && marime > limita && depasire == Depasire::Renunta) {
    c.depasit = true;
    return c;
  }
  try {
    // Reserving at most limita + 1 bytes keeps a huge declared size from allocating more than the
    // bound allows.
    if (obisnuit) c.text.reserve(std::min(marime, limita) + 1);
    char bucata[65536];
    // One byte past the limit is read at most: enough to know that the file is longer.
    while (c.text.size() <= limita) {
      // With limita 100000 the first read asks for 65536 and the second for 100001 - 65536 =
      // 34465; if both fill, the size is 100001 and the loop stops.
      const std::size_t cerut = std::min(sizeof bucata, limita + 1 - c.text.size());
      const ssize_t n = ::read(d.fd(), bucata, cerut);
      if (n < 0) {
        if (errno == EINTR) continue;
        c.cod = errno;
        // A failed read discards what came before it, so text is empty whenever cod is set.
        c.text.clear();
        return c;
      }
      if (n == 0) break;
      c.text.append(bucata, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    // Assigning a fresh string, unlike clear(), also gives back the buffer's memory.
    c.text = std::string();
    c.depasit = true;
    return c;
  }
  if (c.text.size() > limita) {
    c.depasit = true;
    if (depasire == Depasire::Renunta) {
      c.text = std::string();
    } else {
      // Drops the one byte read past the limit, keeping exactly the first limita bytes.
      c.text.resize(limita);
    }
  }
  return c;
}

std::string motivErrno(int cod) {
  switch (cod) {
    case ENOENT:
      return "fișierul sau folderul nu există";
    case EACCES:
    case EPERM:
      return "acces interzis";
    case EISDIR:
      return "este un folder";
    case ENOTDIR:
      return "o parte a căii nu este un folder";
    case EEXIST:
      return "există deja";
    case ENOSPC:
      return "nu mai este loc pe disc";
    case EROFS:
      return "sistemul de fișiere este doar pentru citire";
    case EAGAIN:
      return "nu este un fișier obișnuit și nu are date de citit acum";
    case ENXIO:
      return "nu este un fișier obișnuit și nimeni nu citește din el";
    case ENAMETOOLONG:
      return "numele este prea lung";
    case ELOOP:
      return "o legătură simbolică stă în cale, iar scrierea nu urmează legături";
    default:
      return std::system_category().message(cod);
  }
}

std::string motivPornire(int cod) {
  switch (cod) {
    case ENOENT:
      return "programul nu a fost găsit";
    case ENOEXEC:
      return "fișierul nu este un program executabil";
    default:
      return motivErrno(cod);
  }
}

std::string extensie(std::string_view cale) {
  const auto bara = cale.rfind('/');
  // Only the last element counts: "a.b/c" gives "" and "arhiva.tar.GZ" gives ".gz"; a name that
  // starts with "." such as ".bashrc" is all extension.
  const std::string_view ultimul = bara == std::string_view::npos ? cale : cale.substr(bara + 1);
  const auto punct = ultimul.rfind('.');
  if (punct == std::string_view::npos) return "";
  return litereMici(ultimul.substr(punct));
}
