#include "retea.h"

std::string CautaWeb(const std::string&) { return "eroare: neimplementat"; }
std::string DeschidePagina(const std::string&) { return "eroare: neimplementat"; }
std::string RuleazaSSH(const std::string&, const std::string&, const std::string&,
                       const std::string&) {
  return "eroare: neimplementat";
}
