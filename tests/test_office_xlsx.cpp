// The spreadsheet reader and the table writer on workbooks built here part by part: missing and
// broken parts, shared-string positions, cell placement, the row and length limits.
#include <gtest/gtest.h>

#include "office.h"
#include "util/office_arhive.h"
#include "util/temp.h"

namespace {

// XML declaration put in front of every part built here, including the malformed ones assembled by
// hand in the cases.
const std::string antet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// Default namespace used by the worksheet, workbook and shared-strings parts; one case swaps it
// for other prefixes and still expects the same reading.
const std::string nsFoaie = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
// Binds the r prefix so that the r:id attributes written by registruXml resolve to the
// relationships namespace.
const std::string nsRel =
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// The caller supplies complete row elements and nothing is added inside sheetData, so an empty
// string yields a sheet with no rows.
std::string foaieXml(const std::string& randuri) {
  return antet + "<worksheet " + nsFoaie + "><sheetData>" + randuri + "</sheetData></worksheet>";
}

// Sheets as (name, relationship id) pairs, written in order.
std::string registruXml(const std::vector<std::pair<std::string, std::string>>& foi) {
  // sheetId counts up from 1 in list order, while relationship ids are written exactly as given,
  // so a case can name an id that has no matching relationship.
  std::string s = antet + "<workbook " + nsFoaie + " " + nsRel + "><sheets>";
  int i = 0;
  for (const auto& [nume, id] : foi) {
    s += "<sheet name=\"" + nume + "\" sheetId=\"" + std::to_string(++i) + "\" r:id=\"" + id +
         "\"/>";
  }
  return s + "</sheets></workbook>";
}

// Targets are copied unchanged. The targets case expects /xl/worksheets/a.xml and
// xl/worksheets/b.xml to reach their files and foi/d.xml to be taken under xl/. It expects sheet
// C, whose rId9 has no relationship, to fall back to xl/worksheets/sheet3.xml after its position.
std::string relatiiXml(const std::vector<std::pair<std::string, std::string>>& tinte) {
  std::string s =
      antet +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const auto& [id, tinta] : tinte) {
    s += "<Relationship Id=\"" + id + "\" Type=\"worksheet\" Target=\"" + tinta + "\"/>";
  }
  return s + "</Relationships>";
}

std::string siruriXml(const std::string& iteme) {
  return antet + "<sst " + nsFoaie + ">" + iteme + "</sst>";
}

// The text is inserted without escaping, so it must not contain < or &.
std::string inline_(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Each call zips the members into a fresh temporary folder and returns whatever the reader
// produces for that file, error text included.
std::string citeste(const std::vector<Membru>& membri) {
  DosarTemporar tmp;
  const std::string cale = tmp / "registru.xlsx";
  scrieZip(cale, membri);
  return citesteXlsx(cale);
}

}  // namespace

TEST(OfficeXlsx, CazuriDePiese) {
  // Shared by the first case and by the case whose only sheet is missing, so both point rId1 at
  // worksheets/sheet1.xml.
  const Membru registruBuget{"xl/workbook.xml", registruXml({{"Buget", "rId1"}})};
  const Membru relatiiBuget{"xl/_rels/workbook.xml.rels",
                            relatiiXml({{"rId1", "worksheets/sheet1.xml"}})};
  // Placement: D1 pads to four cells, B1 twice replaces, cells without a usable column (none,
  // past XFD, not starting with a capital) append; AA7 on the next row pads to 26 cells.
  std::string plasare = "## Foaia: Foaia1\n|  | B |  | d | fara | z | cifra |";
  // Row 1 ends as seven cells: empty, B (the second B1 replaced b), empty, d, then fara, z and
  // cifra appended at indexes 4 to 6. AA7 lands at index 26, so the common width is 27 and row 1
  // gets 20 more empty cells here.
  for (int i = 7; i < 27; ++i) plasare += "  |";
  plasare += "\n|";
  for (int i = 0; i < 27; ++i) plasare += "---|";
  plasare += "\n|";
  // The second row holds AA7's 26 empty cells before aa; its row number 7 adds no blank rows in
  // between.
  for (int i = 0; i < 26; ++i) plasare += "  |";
  plasare += " aa |\n\n\n";
  // Each case gives a name for the failure message, the archive members and the full expected
  // text. That text is a "## Foaia: name" heading, the first row as header, a separator, the other
  // rows, then blank lines. It is "(registru gol)" when no sheet is read and "(gol)" for a sheet
  // without visible rows.
  struct Caz {
    std::string nume;
    std::vector<Membru> membri;
    std::string asteptat;
  } cazuri[] = {
      {"exemplul Buget cu siruri partajate",
       {registruBuget,
        relatiiBuget,
        {"xl/sharedStrings.xml", siruriXml("<si><t>Luna</t></si><si><t>Suma</t></si>"
                                           "<si><t>Ian</t></si>")},
        {"xl/worksheets/sheet1.xml",
         foaieXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
                  R"(<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>100</v></c></row>)")}},
       "## Foaia: Buget\n| Luna | Suma |\n|---|---|\n| Ian | 100 |\n\n\n"},
      {"un rand doar cu C2, fara registru",
       {{"xl/worksheets/sheet1.xml", foaieXml("<row r=\"2\">" + inline_("C2", "x") + "</row>")}},
       "## Foaia: Foaia1\n|  |  | x |\n|---|---|---|\n\n\n"},
      {"pozitii de siruri invalide raman valori brute",
       {{"xl/sharedStrings.xml", siruriXml("<si><t>zero</t></si><si><t>unu</t></si>")},
        {"xl/worksheets/sheet1.xml",
         foaieXml(R"(<row><c t="s"><v>1</v></c><c t="s"><v>2</v></c><c t="s"><v>-1</v></c>)"
                  R"(<c t="s"><v>abc</v></c><c t="s"><v>+0</v></c><c t="s"><v> 0</v></c>)"
                  R"(<c t="s"><v>99999999999999999999</v></c></row>)")}},
       "## Foaia: Foaia1\n| unu | 2 | -1 | abc | zero |  0 | 99999999999999999999 |\n"
       "|---|---|---|---|---|---|---|\n\n\n"},
      {"fara siruri partajate: indicii bruti",
       {{"xl/worksheets/sheet1.xml",
         foaieXml(R"(<row><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>7</v></c></row>)")}},
       "## Foaia: Foaia1\n| 0 | 7 |\n|---|---|\n\n\n"},
      {"siruri partajate stricate: tabelul e gol",
       {{"xl/sharedStrings.xml", antet + "<sst " + nsFoaie + "><si><t>bun</t></si><si><t>rup"},
        {"xl/worksheets/sheet1.xml", foaieXml(R"(<row><c r="A1" t="s"><v>0</v></c></row>)")}},
       "## Foaia: Foaia1\n| 0 |\n|---|\n\n\n"},
      {"runde bogate, item gol si fonetica",
       {{"xl/sharedStrings.xml",
         siruriXml("<si><r><t>Ro</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">șu </t></r>"
                   "<r><t>deschis</t></r></si><si/><si><t>baza</t><rPh><t>fon</t></rPh></si>"
                   "<si><t>t</t><r><t>r</t></r></si>")},
        {"xl/worksheets/sheet1.xml",
         foaieXml(R"(<row><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
                  R"(<c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>)")}},
       "## Foaia: Foaia1\n| Roșu deschis |  | baza | t |\n|---|---|---|---|\n\n\n"},
      {"bare si randuri noi in celule",
       {{"xl/worksheets/sheet1.xml",
         foaieXml("<row>" + inline_("A1", "a|b\nc") + inline_("B1", "||") + "</row>")}},
       "## Foaia: Foaia1\n| a\\|b c | \\|\\| |\n|---|---|\n\n\n"},
      {"tipuri afisate ca valoarea stocata",
       {{"xl/worksheets/sheet1.xml",
         foaieXml(R"(<row><c r="A1" t="b"><v>1</v></c><c r="B1" t="str"><f>A1&amp;"x"</f>)"
                  R"(<v>1x</v></c><c r="C1" t="e"><v>#DIV/0!</v></c><c r="D1" s="3"><v>45292</v>)"
                  R"(</c><c r="E1"><f>SUM(A1)</f></c></row>)")}},
       "## Foaia: Foaia1\n| 1 | 1x | #DIV/0! | 45292 |  |\n|---|---|---|---|---|\n\n\n"},
      {"foaia singura lipseste", {registruBuget, relatiiBuget}, "(registru gol)"},
      {"foaia lipsa e sarita, urmatoarea e citita",
       {{"xl/workbook.xml", registruXml({{"Lipsa", "rId1"}, {"Buna", "rId2"}})},
        {"xl/_rels/workbook.xml.rels",
         relatiiXml({{"rId1", "worksheets/nu.xml"}, {"rId2", "worksheets/sheet2.xml"}})},
        {"xl/worksheets/sheet2.xml", foaieXml("<row>" + inline_("A1", "da") + "</row>")}},
       "## Foaia: Buna\n| da |\n|---|\n\n\n"},
      {"foaia malformata e sarita in intregime",
       {{"xl/workbook.xml", registruXml({{"Rupta", "rId1"}, {"Buna", "rId2"}})},
        {"xl/worksheets/sheet1.xml", antet + "<worksheet " + nsFoaie + "><sheetData><row>" +
                                         inline_("A1", "vazut") +
                                         "</row><row><c></row></sheetData></worksheet>"},
        {"xl/worksheets/sheet2.xml", foaieXml("<row>" + inline_("A1", "da") + "</row>")}},
       "## Foaia: Buna\n| da |\n|---|\n\n\n"},
      {"tinte absolute, cu xl/, relative si implicite",
       {{"xl/workbook.xml",
         registruXml({{"A", "rId1"}, {"B", "rId2"}, {"C", "rId9"}, {"D", "rId4"}})},
        {"xl/_rels/workbook.xml.rels", relatiiXml({{"rId1", "/xl/worksheets/a.xml"},
                                                   {"rId2", "xl/worksheets/b.xml"},
                                                   {"rId4", "foi/d.xml"}})},
        {"xl/worksheets/a.xml", foaieXml("<row>" + inline_("A1", "a") + "</row>")},
        {"xl/worksheets/b.xml", foaieXml("<row>" + inline_("A1", "b") + "</row>")},
        {"xl/worksheets/sheet3.xml", foaieXml("<row>" + inline_("A1", "c") + "</row>")},
        {"xl/foi/d.xml", foaieXml("<row>" + inline_("A1", "d") + "</row>")}},
       "## Foaia: A\n| a |\n|---|\n\n\n## Foaia: B\n| b |\n|---|\n\n\n"
       "## Foaia: C\n| c |\n|---|\n\n\n## Foaia: D\n| d |\n|---|\n\n\n"},
      {"registru malformat: foile de dinaintea greselii raman",
       {{"xl/workbook.xml", antet + "<workbook " + nsFoaie + " " + nsRel +
                                "><sheets><sheet name=\"Unu\" r:id=\"rId1\"/><sheet name=\"Doi\" "
                                "r:id=\"rId2\"/><sheet name=\"Trei\" r:id=<</sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", foaieXml("<row>" + inline_("A1", "1") + "</row>")},
        {"xl/worksheets/sheet2.xml", foaieXml("<row>" + inline_("A1", "2") + "</row>")},
        {"xl/worksheets/sheet3.xml", foaieXml("<row>" + inline_("A1", "3") + "</row>")}},
       "## Foaia: Unu\n| 1 |\n|---|\n\n\n## Foaia: Doi\n| 2 |\n|---|\n\n\n"},
      {"registru fara foi: foaia implicita",
       {{"xl/workbook.xml", antet + "<workbook " + nsFoaie + "><sheets/></workbook>"},
        {"xl/worksheets/sheet1.xml", foaieXml("<row>" + inline_("A1", "1") + "</row>")}},
       "## Foaia: Foaia1\n| 1 |\n|---|\n\n\n"},
      {"plasarea celulelor: umplere, inlocuire, fara referinta, coloana imposibila",
       {{"xl/worksheets/sheet1.xml",
         foaieXml("<row>" + inline_("D1", "d") + inline_("B1", "b") + inline_("B1", "B") +
                  R"(<c t="inlineStr"><is><t>fara</t></is></c>)" + inline_("ZZZZZZZZ1", "z") +
                  inline_("1A", "cifra") + "</row><row>" + inline_("AA7", "aa") + "</row>")}},
       plasare},
      {"randuri goale si de spatii albe nu se scriu",
       {{"xl/worksheets/sheet1.xml",
         foaieXml("<row/><row>" + inline_("A1", " \xC2\xA0") + "</row>")}},
       "## Foaia: Foaia1\n(gol)\n\n"},
      {"alte spatii de nume, acelasi nume local",
       {{"xl/workbook.xml",
         antet +
             R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
             R"(xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             R"(<x:sheets><x:sheet name="Prefix" rel:id="rId1"/></x:sheets></x:workbook>)"},
        {"xl/_rels/workbook.xml.rels", relatiiXml({{"rId1", "worksheets/p.xml"}})},
        {"xl/worksheets/p.xml",
         antet + R"(<s:worksheet xmlns:s="urn:alt"><s:sheetData><s:row><s:c r="A1"><s:v>7)"
                 R"(</s:v></s:c></s:row></s:sheetData></s:worksheet>)"}},
       "## Foaia: Prefix\n| 7 |\n|---|\n\n\n"},
  };
  // In the invalid-positions case only in-range indexes resolve: 1 gives unu and +0 gives zero. 2
  // (past the two items), -1, abc, " 0" and the 20-digit number stay as written. With broken or
  // absent shared strings every index stays raw. A sheet that fails to parse is dropped whole,
  // even rows read before the error, while a malformed workbook keeps the sheets listed before the
  // fault.
  for (const auto& c : cazuri) EXPECT_EQ(citeste(c.membri), c.asteptat) << c.nume;
}

// 700 rows go in, but the expected text stops at row 500, and the header row counts among them.
TEST(OfficeXlsx, PrimeleCinciSuteDeRanduri) {
  std::string randuri;
  for (int i = 1; i <= 700; ++i) {
    randuri += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>" +
               std::to_string(i) + "</v></c></row>";
  }
  std::string asteptat = "## Foaia: Foaia1\n| 1 |\n|---|\n";
  for (int i = 2; i <= 500; ++i) asteptat += "| " + std::to_string(i) + " |\n";
  // No cut marker is expected: dropping the rows past the limit leaves the usual two trailing
  // newlines.
  asteptat += "\n\n";
  EXPECT_EQ(citeste({{"xl/worksheets/sheet1.xml", foaieXml(randuri)}}), asteptat);
}

TEST(OfficeXlsx, TaieLaPatruzeciDeMiiDeOcteti) {
  // "## Foaia: Foaia1\n| " + text + " |\n|---|\n\n\n" is the text's length plus 30 bytes.
  for (const std::size_t lungime : {40000u - 30u, 40001u - 30u, 50000u - 30u}) {
    const std::string text(lungime, 'x');
    const std::string intreg = "## Foaia: Foaia1\n| " + text + " |\n|---|\n\n\n";
    // The prefix "## Foaia: Foaia1\n| " is 19 bytes and the suffix " |\n|---|\n\n\n" is 11, which
    // gives the 30.
    ASSERT_EQ(intreg.size(), lungime + 30);
    // The cut keeps the first 40000 bytes and appends a newline and the marker; the text is all
    // ASCII, so the cut cannot split a character.
    const std::string asteptat =
        intreg.size() <= 40000 ? intreg : intreg.substr(0, 40000) + "\n…(taiat)";
    EXPECT_EQ(
        citeste({{"xl/worksheets/sheet1.xml", foaieXml("<row>" + inline_("A1", text) + "</row>")}}),
        asteptat)
        << lungime;
  }
}

// tabelMD pads every row to the longest row's width and drops rows that are empty or hold only
// whitespace; the first kept row becomes the header.
TEST(OfficeTabel, LatimeComunaSiRanduriGoale) {
  struct Caz {
    std::vector<std::vector<std::string>> randuri;
    std::string asteptat;
  } cazuri[] = {
      {{{"a", "b"}, {"c"}, {"d", "e", "f"}},
       "| a | b |  |\n|---|---|---|\n| c |  |  |\n| d | e | f |\n"},
      {{{}, {"", " "}, {"\t\xE3\x80\x80"}}, "(gol)"},
      {{}, "(gol)"},
      {{{" "}, {"antet", ""}, {}, {"", "x"}}, "| antet |  |\n|---|---|\n|  | x |\n"},
      {{{" a ", "x|y\nz\r"}}, "|  a  | x\\|y z\r |\n|---|---|\n"},
  };
  // In the fourth case the lone-space row and the empty row are dropped, so antet heads a
  // two-column table and the last row keeps its leading empty cell. In the last case the spaces
  // around a cell's text are kept, each pipe gains a backslash and the newline becomes a space,
  // while the carriage return stays.
  for (const auto& c : cazuri) EXPECT_EQ(tabelMD(c.randuri), c.asteptat);
}
