#pragma once
// File handling shared by every area: a descriptor that closes itself (and a pipe of two), a
// bounded read that a pipe or a terminal cannot hold up, the reason of a failed system call in the
// user's language, and a file name's extension.
//
//   Descriptor                              owns one descriptor; closed on every path out
//   teavaNoua()                             both ends of a new pipe, each a Descriptor
//   citesteMarginit(cale, limita, depasire) at most `limita` bytes of a file, never waiting
//   motivErrno(cod)                         errno as a Romanian reason (files and folders)
//   motivPornire(cod)                       errno of a program that could not be started
//   extensie(cale)                          ".ext" of the last element, in lower case
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Owns one descriptor and closes it when it goes, so that no return path leaks it. Move-only;
// -1 owns nothing.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { inchide(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& alt) noexcept : fd_(alt.elibereaza()) {}
  Descriptor& operator=(Descriptor&& alt) noexcept;

  int fd() const { return fd_; }
  // Hands the descriptor over; the caller closes it.
  int elibereaza() { return std::exchange(fd_, -1); }
  // Closes it now (a pipe's end, so that the reader sees its end); later calls do nothing.
  void inchide();

 private:
  int fd_ = -1;
};

// Both ends of a pipe.
struct Teava {
  Descriptor citire, scriere;
};

// A new pipe, both ends close-on-exec; nothing, with errno set, when the system refuses one.
std::optional<Teava> teavaNoua();

// What to do with a file longer than the limit: keep its first bytes, or keep nothing (a
// regular file's size is then looked at before anything is read).
enum class Depasire { PastreazaInceputul, Renunta };

// The outcome of citesteMarginit.
struct CitireMarginita {
  std::string text;      // the bytes read; empty after a failure or a refusal
  bool depasit = false;  // the file holds more than the limit
  int cod = 0;           // errno of the failed open or read (EISDIR for a folder); 0 otherwise
};

// Reads the file at `cale`, at most `limita` bytes. It is opened non-blocking, so that a pipe
// without a writer or a terminal fails (EAGAIN, ENXIO) instead of holding the caller forever; on
// regular files that changes nothing. Running out of memory counts as `depasit` with no text.
CitireMarginita citesteMarginit(const std::string& cale, std::size_t limita, Depasire depasire);

// The reason of a failed system call on a file or folder: Romanian words for the common causes,
// the system's own text for the rare ones.
std::string motivErrno(int cod);

// The reason a program could not be started: a missing program and a file that is not a program
// are named as such; the rest as motivErrno.
std::string motivPornire(int cod);

// The last element's part from its last "." on, in lower case (letters with diacritics too:
// ".ÎMG" -> ".îmg"); "" when that element holds no ".". Only "/" separates elements.
std::string extensie(std::string_view cale);
