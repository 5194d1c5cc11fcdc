#pragma once
// Writing a file exactly where it was shown. A path may pass through symbolic links, so the file
// it names is known only once they are followed: caleReala says where a write would really land,
// and scrieFaraLegaturi writes to such a path while following no link at all, so that a link put
// in its way afterwards makes the write fail instead of sending it elsewhere.
//
//   caleReala(cale)                      the clean path a write to `cale` reaches
//   scrieFaraLegaturi(cale, continut)    missing folders (0755), then the file (0644); no links
#include <optional>
#include <string>
#include <string_view>

// The path that a write to `cale` reaches: every symbolic link in the part of the path that
// exists is followed (the last element too, even when its target is missing), ".." steps back
// from where the links led, and the part that does not exist yet is taken as written. The result
// is clean (curataCale) and holds no link in its existing part; it stays relative when `cale` is
// relative and no link leads to an absolute path. "" stays "". After 40 links the rest is taken
// as written, and a write there then fails on the link it meets.
std::string caleReala(std::string_view cale);

// Why a write failed: the folder that could not be created or entered, or the file itself.
struct EsecScriere {
  enum class Pas { Dosar, Fisier };
  Pas pas = Pas::Fisier;
  std::string cale;  // the folder (as far as the path was walked) or the whole path
  int cod = 0;       // errno; ELOOP when a symbolic link stood in the way
};

// Creates the missing folders on the way to `cale` (0755) and writes `continut` to it, creating
// or truncating the file (0644). No symbolic link is followed, neither in the folders nor as the
// file itself: every element is opened from the folder before it. A path holding a zero byte is
// refused (EINVAL); one that names no file ("", "/", ending in "..") fails. Nothing on success.
std::optional<EsecScriere> scrieFaraLegaturi(const std::string& cale, std::string_view continut);
