// The presentation reader on packages built here: slide order by number, notes, shapes whose text
// is not read, unreadable and malformed parts, and the length cut.
#include <gtest/gtest.h>

#include "office.h"
#include "util/office_arhive.h"
#include "util/temp.h"

namespace {

// One shape placed directly on the slide, with one paragraph per element of `paragrafe`, each
// paragraph one run per text.
std::string forma(const std::vector<std::vector<std::string>>& paragrafe) {
  std::string s = "<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/>";
  for (const auto& runde : paragrafe) {
    s += "<a:p>";
    for (const auto& t : runde) s += "<a:r><a:rPr lang=\"ro-RO\"/><a:t>" + t + "</a:t></a:r>";
    s += "</a:p>";
  }
  return s + "</p:txBody></p:sp>";
}

std::string parte(const std::string& radacina, const std::string& forme) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:)" + radacina +
         R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
         R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">)"
         R"(<p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>)" +
         forme + "</p:spTree></p:cSld></p:" + radacina + ">";
}

std::string diapozitiv(const std::string& forme) {
  return parte("sld", forme);
}
std::string note(const std::string& forme) {
  return parte("notes", forme);
}
std::string simplu(const std::string& text) {
  return diapozitiv(forma({{text}}));
}

std::string citeste(const std::vector<Membru>& membri, const std::string& strica = "") {
  DosarTemporar tmp;
  const std::string cale = tmp / "p.pptx";
  scrieZip(cale, membri);
  if (!strica.empty()) stricaOctet(cale, strica);
  return citestePptx(cale);
}

}  // namespace

TEST(OfficePptx, CazuriDePrezentare) {
  struct Caz {
    std::string nume;
    std::vector<Membru> membri;
    std::string asteptat;
  } cazuri[] = {
      {"slide10 dupa slide9, numerotate dupa pozitie",
       {{"ppt/slides/slide10.xml", simplu("zece")},
        {"ppt/slides/slide1.xml", simplu("unu")},
        {"ppt/slides/slide9.xml", simplu("noua")},
        {"ppt/slides/slide2.xml", simplu("doi")}},
       "## Slide 1\nunu\n\n## Slide 2\ndoi\n\n## Slide 3\nnoua\n\n## Slide 4\nzece\n\n"},
      {"doar slide2 si slide5",
       {{"ppt/slides/slide5.xml", simplu("cinci")}, {"ppt/slides/slide2.xml", simplu("doi")}},
       "## Slide 1\ndoi\n\n## Slide 2\ncinci\n\n"},
      {"fiecare runda pe randul ei, fara rundele albe",
       {{"ppt/slides/slide1.xml",
         diapozitiv(forma({{"Titlu ", "continuat"}, {" ", ""}, {" spatii "}}) +
                    forma({{"a doua forma"}}))}},
       "## Slide 1\nTitlu \ncontinuat\n spatii \na doua forma\n\n"},
      {"note din doua runde",
       {{"ppt/slides/slide1.xml", simplu("unu")},
        {"ppt/notesSlides/notesSlide1.xml", note(forma({{"Prima", "a doua"}}))}},
       "## Slide 1\nunu\n_Note vorbitor:_ Prima a doua\n\n"},
      {"note taiate la margini, note albe, fara note",
       {{"ppt/slides/slide1.xml", simplu("unu")},
        {"ppt/notesSlides/notesSlide1.xml", note(forma({{" ", " x "}, {"\t"}}))},
        {"ppt/slides/slide2.xml", simplu("doi")},
        {"ppt/notesSlides/notesSlide2.xml", note(forma({{" ", "\xC2\xA0"}}))},
        {"ppt/slides/slide3.xml", simplu("trei")}},
       "## Slide 1\nunu\n_Note vorbitor:_ x\n\n## Slide 2\ndoi\n\n## Slide 3\ntrei\n\n"},
      {"diapozitiv fara text", {{"ppt/slides/slide1.xml", diapozitiv("")}}, "## Slide 1\n\n"},
      {"grupuri, tabele si campuri nu se citesc",
       {{"ppt/slides/slide1.xml",
         diapozitiv(
             forma({{"vizibil"}}) + "<p:grpSp>" + forma({{"in grup"}}) + "</p:grpSp>" +
             "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr><a:tc><a:txBody>"
             "<a:p><a:r><a:t>in tabel</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl>"
             "</a:graphicData></a:graphic></p:graphicFrame>"
             "<p:sp><p:txBody><a:p><a:fld><a:t>camp</a:t></a:fld></a:p></p:txBody></p:sp>")}},
       "## Slide 1\nvizibil\n\n"},
      {"fara diapozitive",
       {{"ppt/presentation.xml", "<p:presentation/>"},
        {"ppt/slides/_rels/slide1.xml.rels", "<Relationships/>"},
        {"ppt/slideLayouts/slideLayout1.xml", simplu("aspect")}},
       "(prezentare goală)"},
      {"XML rupt la mijloc: textele de dinainte raman",
       {{"ppt/slides/slide1.xml",
         diapozitiv(forma({{"inainte"}})).substr(0, diapozitiv(forma({{"inainte"}})).size() - 30) +
             "<rupt"},
        {"ppt/notesSlides/notesSlide1.xml", "<p:notes><p:cSld"}},
       "## Slide 1\ninainte\n\n"},
      {"nu e XML deloc", {{"ppt/slides/slide1.xml", "nimic"}}, "## Slide 1\n\n"},
      {"nume locale in orice spatiu de nume",
       {{"ppt/slides/slide1.xml",
         R"(<sld xmlns="urn:x"><cSld><spTree><sp><txBody><p><r><t>fara prefix</t></r></p>)"
         R"(</txBody></sp></spTree></cSld></sld>)"}},
       "## Slide 1\nfara prefix\n\n"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(citeste(c.membri), c.asteptat) << c.nume;
}

TEST(OfficePptx, DiapozitivIlizibilAvanseazaNumaratoarea) {
  EXPECT_EQ(citeste({{"ppt/slides/slide1.xml", simplu("STRICAT"), true},
                     {"ppt/slides/slide2.xml", simplu("doi")}},
                    "STRICAT"),
            "## Slide 2\ndoi\n\n");
}

TEST(OfficePptx, TaieLaPatruzeciDeMiiDeOcteti) {
  // "## Slide N\n" + 1000 bytes + "\n" + "\n" per slide; 50 slides are well past the cut.
  std::vector<Membru> membri;
  std::string intreg;
  const std::string text(1000, 't');
  for (int i = 1; i <= 50; ++i) {
    membri.push_back({"ppt/slides/slide" + std::to_string(i) + ".xml", simplu(text)});
    intreg += "## Slide " + std::to_string(i) + "\n" + text + "\n\n";
  }
  EXPECT_EQ(citeste(membri), intreg.substr(0, 40000) + "\n…(taiat)");
}
