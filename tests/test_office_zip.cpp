// Reading archive members: exact names, unreadable members, and the bound that turns a ZIP bomb
// into a failed read of that member, with each reader's own fallback.
#include <gtest/gtest.h>

#include "office.h"
#include "util/office_arhive.h"
#include "util/temp.h"

namespace {

// A minimal document whose single run reads back as its text followed by two newlines.
const std::string documentSimplu =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:body><w:p><w:r><w:t>text</w:t></w:r></w:p></w:body></w:document>)";

// Builds a slide with one shape and one run holding the given text; the text goes in unescaped.
std::string diapozitiv(const std::string& text) {
  return R"(<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
         R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"><p:cSld>)"
         R"(<p:spTree><p:sp><p:txBody><a:p><a:r><a:t>)" +
         text + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
}

}  // namespace

TEST(OfficeZip, ContinutulUnuiMembru) {
  DosarTemporar tmp;
  const std::string cale = tmp / "a.zip";
  // The archive holds a normal member, an empty one, a member whose stored bytes are then damaged,
  // and a member named bomba that the expected error shows is over 64 MiB uncompressed.
  scrieZipCuBomba(cale, "bomba",
                  {{"a/b.xml", "conținut"}, {"gol", ""}, {"stricat.xml", "ABCDEFGHIJ", true}});
  stricaOctet(cale, "ABCDEFGHIJ");
  const std::string mintit = tmp / "mintit.zip";
  scrieZipCuBomba(mintit, "bomba", {});
  minteMarimea(mintit, 100);

  // Names match exactly: a different case, a trailing slash or an absent path each give "lipsește"
  // followed by the name as asked.
  struct Caz {
    std::string arhiva, membru;
    bool ok;
    std::string asteptat;
  } cazuri[] = {
      {cale, "a/b.xml", true, "conținut"},
      {cale, "gol", true, ""},
      {cale, "A/B.xml", false, "lipsește A/B.xml"},
      {cale, "a/b.xml/", false, "lipsește a/b.xml/"},
      {cale, "word/document.xml", false, "lipsește word/document.xml"},
      {cale, "stricat.xml", false, "nu pot citi stricat.xml: suma de control nu se potrivește"},
      {cale, "bomba", false, "bomba are peste 64 MiB necomprimat"},
      // The header claims 100 bytes; the read stops at the bound all the same.
      {mintit, "bomba", false, "bomba are peste 64 MiB necomprimat"},
  };
  for (const auto& c : cazuri) {
    int eroare = 0;
    // Each case opens the archive afresh, and zip_discard closes it without writing anything back.
    zip_t* z = zip_open(c.arhiva.c_str(), ZIP_RDONLY, &eroare);
    ASSERT_NE(z, nullptr);
    auto r = continutZip(z, c.membru);
    EXPECT_EQ(r.ok(), c.ok) << c.membru;
    EXPECT_EQ(r.ok() ? *r : r.eroare(), c.asteptat) << c.membru;
    zip_discard(z);
  }
  // A null archive handle must give a failed result.
  EXPECT_FALSE(continutZip(nullptr, "x").ok());
}

// Each reader treats the bomb as an unreadable member and falls back in its own way. The xlsx
// reader prints "(registru gol)" when the bomb is its only sheet and shows the raw index 0 when it
// is the shared strings. The docx reader reports the error after its own prefix. The pptx reader
// leaves out the slide and ignores the notes.
TEST(OfficeZip, BombaEsteOCitireEsuataCuRezervaCititorului) {
  DosarTemporar tmp;
  struct Caz {
    std::string nume, fisier, bomba;
    std::vector<Membru> altii;
    // The reader under test, called with the archive path.
    std::string (*citeste)(const std::string&);
    bool mintit;
    std::string asteptat;
  } cazuri[] = {
      {"foaia singura",
       "r.xlsx",
       "xl/worksheets/sheet1.xml",
       {},
       citesteXlsx,
       false,
       "(registru gol)"},
      {"sirurile partajate",
       "s.xlsx",
       "xl/sharedStrings.xml",
       {{"xl/worksheets/sheet1.xml",
         R"(<worksheet><sheetData><row><c t="s"><v>0</v></c></row></sheetData></worksheet>)"}},
       citesteXlsx,
       false,
       "## Foaia: Foaia1\n| 0 |\n|---|\n\n\n"},
      {"documentul",
       "d.docx",
       "word/document.xml",
       {},
       citesteDocx,
       false,
       "nu găsesc conținutul documentului: word/document.xml are peste 64 MiB necomprimat"},
      {"documentul cu marimea mintita",
       "m.docx",
       "word/document.xml",
       {},
       citesteDocx,
       true,
       "nu găsesc conținutul documentului: word/document.xml are peste 64 MiB necomprimat"},
      {"un diapozitiv",
       "p.pptx",
       "ppt/slides/slide1.xml",
       {{"ppt/slides/slide2.xml", diapozitiv("doi")}},
       citestePptx,
       false,
       "## Slide 2\ndoi\n\n"},
      {"notele",
       "n.pptx",
       "ppt/notesSlides/notesSlide1.xml",
       {{"ppt/slides/slide1.xml", diapozitiv("unu")}},
       citestePptx,
       false,
       "## Slide 1\nunu\n\n"},
  };
  for (const auto& c : cazuri) {
    const std::string cale = tmp / c.fisier;
    scrieZipCuBomba(cale, c.bomba, c.altii);
    // Only the second docx case also understates the bomb's size in the header, and it expects the
    // same error.
    if (c.mintit) minteMarimea(cale, 100);
    EXPECT_EQ(c.citeste(cale), c.asteptat) << c.nume;
  }
}

// The member is read once intact, then one byte inside <w:body> is damaged; the second read must
// fail with the checksum error behind the docx reader's prefix.
TEST(OfficeZip, MembruIlizibilInDocument) {
  DosarTemporar tmp;
  const std::string cale = tmp / "d.docx";
  scrieZip(cale, {{"word/document.xml", documentSimplu, true}});
  EXPECT_EQ(citesteDocx(cale), "text\n\n");
  stricaOctet(cale, "<w:body>");
  EXPECT_EQ(citesteDocx(cale),
            "nu găsesc conținutul documentului: nu pot citi word/document.xml: suma de control "
            "nu se potrivește");
}

// Deflated members take a quicker road when their sizes and checksum hold; with a lying size or
// a wrong checksum they must read exactly as through libzip's stream.
TEST(OfficeZip, MembruComprimatCuAntetMincinos) {
  std::string text;
  // Two thousand similar lines with multi-byte UTF-8 letters give a sizeable member.
  for (int i = 0; i < 2000; ++i) text += "rândul " + std::to_string(i) + " | ăîșțâ\n";
  DosarTemporar tmp;
  auto arhiva = [&](const std::string& nume) {
    const std::string cale = tmp / nume;
    scrieZip(cale, {{"x.xml", text}});
    return cale;
  };
  const std::string intact = arhiva("intact.zip");
  const std::string mic = arhiva("mic.zip");
  // mic's header claims 100 bytes, far fewer than the text, and mare's claims 7 bytes more; both
  // must still read back the full text.
  minteMarimea(mic, 100);
  const std::string mare = arhiva("mare.zip");
  minteMarimea(mare, static_cast<uint32_t>(text.size() + 7));
  // The CRC-32 sits 14 bytes into the local header and 16 into the central one.
  const std::string suma = arhiva("suma.zip");
  std::string date = citesteTot(suma);
  // The bound i + 46 keeps both offsets inside the buffer. Flipping the low bit of the CRC in both
  // headers leaves the sizes intact, so only the checksum test can catch it.
  for (std::size_t i = 0; i + 46 <= date.size(); ++i) {
    if (date.compare(i, 4, "PK\x03\x04") == 0) date[i + 14] ^= 0x01;
    if (date.compare(i, 4, "PK\x01\x02") == 0) date[i + 16] ^= 0x01;
  }
  scrieTot(suma, date);

  struct Caz {
    std::string cale;
    bool ok;
    std::string asteptat;
  } cazuri[] = {
      {intact, true, text},
      {mic, true, text},
      {mare, true, text},
      {suma, false, "nu pot citi x.xml: suma de control nu se potrivește"},
  };
  // The intact and the two lying-size archives must read the full text; only the bad checksum
  // fails.
  for (const auto& c : cazuri) {
    int eroare = 0;
    zip_t* z = zip_open(c.cale.c_str(), ZIP_RDONLY, &eroare);
    ASSERT_NE(z, nullptr) << c.cale;
    auto r = continutZip(z, "x.xml");
    EXPECT_EQ(r.ok(), c.ok) << c.cale;
    EXPECT_EQ(r.ok() ? *r : r.eroare(), c.asteptat) << c.cale;
    zip_discard(z);
  }
}
