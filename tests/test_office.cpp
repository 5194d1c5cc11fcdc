// The Office readers on real files written by openpyxl, python-docx and LibreOffice Impress
// (tests/fixtures/office/genereaza.sh), and the choice of reader by extension.
#include <gtest/gtest.h>

#include <filesystem>

#include "office.h"
#include "util/mediu.h"
#include "util/office_arhive.h"

namespace fs = std::filesystem;

namespace {

// CMake compiles the tests from their absolute paths, so the fixtures lie beside this file.
const std::string dosarFixe = (fs::path(__FILE__).parent_path() / "fixtures/office/").string();

}  // namespace

TEST(OfficeFisiereReale, RegistruOpenpyxl) {
  EXPECT_EQ(citesteXlsx(dosarFixe + "registru.xlsx"),
            "## Foaia: Buget\n"
            "| Luna | Suma |\n|---|---|\n| Ian | 100 |\n| Feb | 250.5 |\n\n\n"
            "## Foaia: Diverse\n"
            "| Nume | Observații | Activ |\n|---|---|---|\n|  |  | x |\n"
            "| bara \\| și rând nou | ăîșțâ | 1 |\n\n\n"
            "## Foaia: Goala\n(gol)\n\n");
}

TEST(OfficeFisiereReale, DocumentPythonDocx) {
  EXPECT_EQ(citesteDocx(dosarFixe + "raport.docx"),
            "# Raport anual\n\n"
            "## Introducere\n\n"
            "### Detalii\n\n"
            "###### Nivel șapte\n\n"
            "Text simplu, cu diacritice: ăîșțâ.\n\n"
            "înainte după\tcoloană\n\n"
            "| a | b |\n|---|---|\n| c | d |\n\n\n"
            "| xy | Titlu în celulă |\n|---|---|\n\n\n"
            "Sfârșit\n\n");
}

TEST(OfficeFisiereReale, PrezentareImpress) {
  // The archive lists slide10 before slide9; grouped shapes and tables are not read.
  std::string asteptat =
      "## Slide 1\nTitlu prezentare\nPrimul punct\nAl doilea punct\n"
      "_Note vorbitor:_ Notă unu notă doi\n\n"
      "## Slide 2\nVizibil\n\n"
      "## Slide 3\n\n";
  for (int i = 4; i <= 11; ++i) {
    asteptat += "## Slide " + std::to_string(i) + "\nDiapozitiv " + std::to_string(i) + "\n\n";
  }
  EXPECT_EQ(citestePptx(dosarFixe + "prezentare.pptx"), asteptat);
}

TEST(OfficeDispatch, AlegeCititorulDupaExtensie) {
  AcasaTemporara tmp;
  fs::create_directories(tmp.cale() / "acte");
  fs::copy_file(dosarFixe + "registru.xlsx", tmp / "acte/Buget.XLSX");
  fs::copy_file(dosarFixe + "registru.xlsx", tmp / "macro.xlsm");
  fs::copy_file(dosarFixe + "raport.docx", tmp / "raport.docx");
  // A backslash is an ordinary character in a Linux file name; the extension test still takes
  // it for a separator.
  fs::copy_file(dosarFixe + "prezentare.pptx", tmp / "C:\\Docs\\Raport.PPTX");
  fs::create_directories(tmp.cale() / "dosar.docx");
  scrieTot(tmp / "text.pptx", "nu sunt o arhivă");

  const std::string registru = citesteXlsx(dosarFixe + "registru.xlsx");
  const std::string document = citesteDocx(dosarFixe + "raport.docx");
  const std::string prezentare = citestePptx(dosarFixe + "prezentare.pptx");

  struct Caz {
    std::string cale, asteptat;
  } cazuri[] = {
      {"~/acte/Buget.XLSX", registru},
      {"~/acte/../macro.xlsm", registru},
      {tmp / "raport.docx", document},
      {tmp / "C:\\Docs\\Raport.PPTX", prezentare},
      {"raport.doc",
       "Format vechi (.doc), neacceptat. Salvează fișierul ca .docx, sau convertește-l: soffice "
       "--headless --convert-to .docx \"raport.doc\""},
      {"~/Vechi.PPT",
       "Format vechi (.ppt), neacceptat. Salvează fișierul ca .pptx, sau convertește-l: soffice "
       "--headless --convert-to .pptx \"" +
           tmp.cale().string() + "/Vechi.PPT\""},
      {"C:\\x\\a.XLS",
       "Format vechi (.xls), neacceptat. Salvează fișierul ca .xlsx, sau convertește-l: soffice "
       "--headless --convert-to .xlsx \"C:\\x\\a.XLS\""},
      {"fara_extensie", "Extensie neacceptată:  (accept .xlsx, .docx, .pptx)"},
      {"", "Extensie neacceptată:  (accept .xlsx, .docx, .pptx)"},
      {"un.dosar/fisier", "Extensie neacceptată:  (accept .xlsx, .docx, .pptx)"},
      {"note.TXT", "Extensie neacceptată: .txt (accept .xlsx, .docx, .pptx)"},
      {"arhiva.tar.GZ", "Extensie neacceptată: .gz (accept .xlsx, .docx, .pptx)"},
      {"poza.ÎMG", "Extensie neacceptată: .îmg (accept .xlsx, .docx, .pptx)"},
      {tmp / "dosar.docx", "nu pot deschide fișierul: este un dosar, nu un fișier"},
      {tmp / "lipsa.xlsx", "nu pot deschide fișierul: fișierul nu există"},
      {tmp / "text.pptx", "nu pot deschide fișierul: nu este o arhivă ZIP"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(CitesteOffice(c.cale), c.asteptat) << c.cale;
}
