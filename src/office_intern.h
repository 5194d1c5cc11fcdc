#pragma once
// Pieces shared by the Office readers and not offered to other areas: the archive handle that
// closes itself, the streaming XML reader with local names, whole-number parsing and the cut.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office.h"

// An open archive, read only; discarded (never written back) when the handle goes away.
struct InchideZip {
  void operator()(zip* arhiva) const;
};
using ArhivaZip = std::unique_ptr<zip, InchideZip>;

// Opens `cale` as a ZIP archive, or says why it cannot (in Romanian where the cause is common).
Rezultat<ArhivaZip> deschideZip(const std::string& cale);

// The member at `index` (named `nume`, for messages), read as continutZip reads it.
Rezultat<std::string> continutMembru(zip* arhiva, int64_t index, const std::string& nume);

namespace scaner_xml {
template <class Cititor>
class ScanerXml;
}

// One attribute of a start element: namespace URI (empty when none), local name, value.
struct AtributXml {
  std::string_view spatiu, nume, valoare;
};

// The last value of the attribute with local name `nume`, in any namespace; empty when absent.
std::string_view atribut(const std::vector<AtributXml>& atribute, std::string_view nume);

// Streaming XML reader with namespaces: elements reach the handlers by local name, character
// data in pieces. A derived reader may stop the parse early with `opreste`.
//
// A reader that can start over (it overrides `reseteaza`, and never stops early) is first given
// the quick scanner, which reads only plain, well-formed documents (elements, attributes, text
// with the predefined entities and character references, UTF-8) and gives up on anything else:
// then the reader starts over and expat reads the whole part, so every document gets exactly
// what expat would have delivered.
class CititorXml {
 public:
  enum class Sfarsit { complet, malformat, oprit };

  virtual ~CititorXml() = default;
  // Parses `xml` to its end, its first malformed piece, or the handlers' stop.
  Sfarsit citeste(std::string_view xml);

 protected:
  virtual void inceput(std::string_view nume, const std::vector<AtributXml>& atribute) = 0;
  virtual void sfarsit(std::string_view nume) = 0;
  virtual void text(std::string_view bucata) = 0;
  // Forgets everything the handlers gathered; false (the default) keeps the quick scanner out.
  virtual bool reseteaza() { return false; }
  // The quick scanner's pass (a reader that can start over); a final reader overrides it with
  // the scanner bound to its own type, so that its handlers are called without virtual dispatch.
  virtual bool citesteRapid(std::string_view xml);
  void opreste() { oprit_ = true; }

 private:
  struct Apeluri;
  template <class>
  friend class scaner_xml::ScanerXml;
  Sfarsit citesteExpat(std::string_view xml);
  bool oprit_ = false;
  std::vector<AtributXml> atribute_;
};

// The quick scanner alone: true when it read the whole of `xml` through the reader's handlers,
// false when it gave up (the handlers may have seen part of it). For tests that compare it
// with expat.
bool citesteSimplu(std::string_view xml, CititorXml& cititor);

// A whole number: an optional sign and decimal digits only, within int64; nothing else.
std::optional<int64_t> intreg(std::string_view text);
