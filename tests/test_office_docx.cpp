// The document reader on documents built here: heading styles, breaks and tabs, tables (nested
// ones too), namespaces, malformed XML midway, a missing body and the length cut.
#include <gtest/gtest.h>

#include "office.h"
#include "util/office_arhive.h"
#include "util/temp.h"

namespace {

std::string document(const std::string& corp) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
         "<w:body>" +
         corp + "</w:body></w:document>";
}

std::string p(const std::string& text, const std::string& stil = "") {
  std::string s = "<w:p>";
  if (!stil.empty()) s += "<w:pPr><w:pStyle w:val=\"" + stil + "\"/></w:pPr>";
  return s + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

std::string tc(const std::string& continut) {
  return "<w:tc><w:tcPr/>" + continut + "</w:tc>";
}
std::string tr(const std::string& celule) {
  return "<w:tr>" + celule + "</w:tr>";
}
std::string tbl(const std::string& randuri) {
  return "<w:tbl><w:tblPr/>" + randuri + "</w:tbl>";
}

std::string citeste(const std::string& xml) {
  DosarTemporar tmp;
  const std::string cale = tmp / "d.docx";
  scrieZip(cale, {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", xml}});
  return citesteDocx(cale);
}

}  // namespace

TEST(OfficeDocx, StiluriDeTitlu) {
  EXPECT_EQ(citeste(document(p("A", "Title") + p("B", "Heading1") + p("C", "Heading2") + p("D"))),
            "# A\n\n## B\n\n### C\n\nD\n\n");
  struct Caz {
    std::string stil, marcaj;
  } cazuri[] = {
      {"Heading7", "###### "}, {"Titlu", "## "},     {"Heading 3", "#### "},
      {"Titlu4", "##### "},    {"Titlu 2", "### "},  {"Heading5", "###### "},
      {"Heading0", "## "},     {"HeadingX", "## "},  {"Heading-2", "## "},
      {"TitluCarte", "## "},   {"Heading1a", "## "}, {"Heading99999999999999999999", "## "},
      {"Title", "# "},         {"Title1", ""},       {"heading1", ""},
      {"Subtitle", ""},        {"Normal", ""},
  };
  for (const auto& c : cazuri) {
    EXPECT_EQ(citeste(document(p("x", c.stil))), c.marcaj + "x\n\n") << c.stil;
  }
}

TEST(OfficeDocx, CazuriDeDocument) {
  const std::string intreg = document(p("unu") + p("doi"));
  const std::string trunchiat = intreg.substr(0, intreg.find("doi"));
  struct Caz {
    std::string nume, xml, asteptat;
  } cazuri[] = {
      {"rupere de rand, tab si paragraf de spatii",
       document("<w:p><w:r><w:t>unu</w:t><w:br/><w:t>doi</w:t><w:tab/><w:t>trei</w:t></w:r></w:p>" +
                p(" \t\xC2\xA0") + p("  margini  ")),
       "unu doi\ttrei\n\nmargini\n\n"},
      {"stilul tine doar pana la sfarsitul paragrafului",
       document("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr></w:p>" + p("simplu")),
       "simplu\n\n"},
      {"ultimul atribut val castiga",
       document(R"(<w:p xmlns:x="urn:x"><w:pPr><w:pStyle w:val="Heading1" x:val="Heading3"/>)"
                R"(</w:pPr><w:r><w:t>t</w:t></w:r></w:p>)"),
       "#### t\n\n"},
      {"tabel doi pe doi", document(tbl(tr(tc(p("a")) + tc(p("b"))) + tr(tc(p("c")) + tc(p("d"))))),
       "| a | b |\n|---|---|\n| c | d |\n\n\n"},
      {"doua paragrafe intr-o celula si titlu in celula",
       document(tbl(tr(tc(p("x") + p("y")) + tc(p("T", "Heading1"))))),
       "| xy | T |\n|---|---|\n\n\n"},
      {"tabel cu celule goale",
       document(p("inainte") + tbl(tr(tc(p("")) + tc("<w:p/>"))) + p("dupa")),
       "inainte\n\n(gol)\n\ndupa\n\n"},
      // A nested table empties the rows gathered so far and takes over the row being read;
      // only the outermost table writes.
      {"tabel in tabel",
       document(tbl(tr(tc(p("X")) + tc(p("Y"))) +
                    tr(tc(p("A")) + tc(tbl(tr(tc(p("i1")) + tc(p("i2")))) + p("dupa"))) +
                    tr(tc(p("B")) + tc(p("C"))))),
       "| i1 | i2 |\n|---|---|\n| i1 | i2 |\n| B | C |\n\n\n"},
      {"doar paragrafe goale", document("<w:p/>" + p("") + p("   ")), "(document gol)"},
      {"corp gol", document(""), "(document gol)"},
      {"XML rupt la mijloc pastreaza ce era scris",
       document(p("unu") + tbl(tr(tc(p("celula")))) +
                "<w:p><w:r><w:t>doi</w:t></w:r><w:rau></w:p>" + p("trei")),
       "unu\n\n| celula |\n|---|\n\n\n"},
      {"XML rupt intr-un tabel deschis",
       document(p("unu") + "<w:tbl><w:tr><w:tc>" + p("pierdut") + "</w:tr>"), "unu\n\n"},
      {"XML rupt inainte de orice text", document("<w:p><w:r><w:t>x</w:r></w:p>"),
       "(document gol)"},
      {"document trunchiat in al doilea paragraf", trunchiat, "unu\n\n"},
      {"nu e XML deloc", "nimic <", "(document gol)"},
      {"nume locale in orice spatiu de nume",
       R"(<document xmlns="urn:altul"><body><p><pPr><pStyle val="Heading2"/></pPr><r><t>fara)"
       R"( prefix</t></r></p><x:p xmlns:x="urn:x"><x:r><x:t>alt prefix</x:t></x:r></x:p>)"
       R"(</body></document>)",
       "### fara prefix\n\nalt prefix\n\n"},
      {"t e citit intreg, cu elementele din el consumate",
       document("<w:p><w:r><w:t>a<w:br/>b<w:x>c</w:x></w:t></w:r></w:p>"), "abc\n\n"},
      {"text in afara elementelor t e ignorat",
       document("<w:p>ignorat<w:r>si asta<w:t>vazut</w:t></w:r></w:p>"), "vazut\n\n"},
      {"entitati si diacritice", document(p("a &amp; b &lt;c&gt; &#x219; ț")), "a & b <c> ș ț\n\n"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(citeste(c.xml), c.asteptat) << c.nume;
}

TEST(OfficeDocx, FaraCorpulDocumentului) {
  DosarTemporar tmp;
  const std::string cale = tmp / "d.docx";
  scrieZip(cale, {{"word/styles.xml", "<w:styles/>"}});
  EXPECT_EQ(citesteDocx(cale), "nu găsesc conținutul documentului: lipsește word/document.xml");
}

TEST(OfficeDocx, TaieLaPatruzeciDeMiiDeOcteti) {
  // Paragraphs of 99 bytes plus "\n\n": 400 of them make exactly 40400 bytes.
  const std::string text(99, 'p');
  std::string corp;
  for (int i = 0; i < 400; ++i) corp += p(text);
  const std::string rezultat = citeste(document(corp));
  std::string intreg;
  for (int i = 0; i < 400; ++i) intreg += text + "\n\n";
  EXPECT_EQ(rezultat, intreg.substr(0, 40000) + "\n…(taiat)");

  std::string exact;
  for (int i = 0; i < 400; ++i) exact += p(text.substr(0, 98));  // 100 bytes each: 40000
  EXPECT_EQ(citeste(document(exact)).size(), 40000u);
}

TEST(OfficeDocx, TabelFoarteLungTaiatCaIntreg) {
  // 9000 rows, blank ones among them, and one wider row far past the cut: the text is the cut
  // of the whole table, the wider row's width included.
  std::vector<std::vector<std::string>> randuri;
  std::string xml;
  for (int i = 0; i < 9000; ++i) {
    std::vector<std::string> rand = {"r" + std::to_string(i)};
    if (i % 100 == 7) rand = {" ", ""};
    if (i == 8500) rand = {"lat", "a", "b"};
    std::string celule;
    for (const auto& c : rand) celule += tc(p(c));
    xml += tr(celule);
    randuri.push_back(rand);
  }
  const std::string intreg = tabelMD(randuri) + "\n\n";
  ASSERT_GT(intreg.size(), 40000u);
  EXPECT_EQ(citeste(document(tbl(xml))), intreg.substr(0, 40000) + "\n…(taiat)");
}
