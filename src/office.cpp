// Choosing the Office reader by the file's extension.
#include <algorithm>

#include "office.h"
#include "platforma/cale.h"
#include "platforma/fisier.h"

namespace {

// The extension with backslashes counted as separators too, so that Windows paths work.
std::string extensieOffice(std::string cale) {
  std::replace(cale.begin(), cale.end(), '\\', '/');
  return extensie(cale);
}

}  // namespace

std::string CitesteOffice(const std::string& cale) {
  const std::string extins = extinde(cale);
  const std::string ext = extensieOffice(extins);
  if (ext == ".doc" || ext == ".ppt" || ext == ".xls") {
    return "Format vechi (" + ext + "), neacceptat. Salvează fișierul ca " + ext +
           "x, sau convertește-l: soffice --headless --convert-to " + ext + "x \"" + extins + "\"";
  }
  if (ext == ".xlsx" || ext == ".xlsm") return citesteXlsx(extins);
  if (ext == ".docx") return citesteDocx(extins);
  if (ext == ".pptx") return citestePptx(extins);
  return "Extensie neacceptată: " + ext + " (accept .xlsx, .docx, .pptx)";
}
