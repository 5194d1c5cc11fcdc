#pragma once
// Office Open XML readers: spreadsheets, word-processing documents and presentations as text.
//
//   CitesteOffice(cale)          picks the reader by extension; old binary formats get advice
//   citesteXlsx / citesteDocx / citestePptx
//                                one document as Markdown-flavoured text, cut at 40000 bytes
//   continutZip(arhiva, nume)    one archive member, whole, with a bound on its size
//   tabelMD(randuri)             rows of cells as a Markdown pipe table
//
// Every reader answers with text: a failure is a short Romanian message, never an error.
#include <cstddef>
#include <string>
#include <vector>

#include "platforma/rezultat.h"
#include "platforma/text.h"

struct zip;  // libzip's archive handle (zip_t)

// Largest uncompressed member a reader accepts; a larger one (declared or actual) is refused as a
// failed read of that member, so a ZIP bomb cannot exhaust memory.
inline constexpr std::size_t limitaMembruZip = 64u << 20;

// Readers cut their text at this many bytes and add `semnTaiat`.
inline constexpr std::size_t limitaTextOffice = limitaRezultat;

// One worksheet to read: its name and the archive member that holds it.
struct foaie {
  std::string nume;
  std::string fisier;
};

// The uncompressed content of the first member named exactly `nume` (byte for byte);
// "lipsește <nume>" when there is none, or why it could not be read.
Rezultat<std::string> continutZip(zip* arhiva, const std::string& nume);

// Rows of cells as a pipe table; the first non-blank row is the header. "(gol)" when every row
// is blank. With `pana` the rows stop once the text is longer than that many bytes: a reader
// that cuts its text there anyway need not write the rest.
std::string tabelMD(const std::vector<std::vector<std::string>>& randuri,
                    std::size_t pana = std::string::npos);

// Readers, called with a path already expanded.
std::string citesteXlsx(const std::string& cale);
std::string citesteDocx(const std::string& cale);
std::string citestePptx(const std::string& cale);

// The document's content as text for the model, or a message saying why it cannot be read.
// A leading "~" is the home folder; the reader follows the extension (.xlsx, .xlsm, .docx,
// .pptx, any case).
std::string CitesteOffice(const std::string& cale);
