#include "office.h"

std::string CitesteOffice(const std::string& cale) { return "eroare: neimplementat: " + cale; }
