// The tool servers' operations of the bridge.
#include "app_intern.h"

namespace operatii {

Rezultat<Json> ServereMCP(Nucleu& n, const Json&) {
  return n.mcp->Lista();
}

// Reads its three strings by position from the argument array, a[0] to a[2], and returns what
// Adauga gives.
Rezultat<Json> AdaugaServerMCP(Nucleu& n, const Json& a) {
  return n.mcp->Adauga(a[0].get<std::string>(), a[1].get<std::string>(), a[2].get<std::string>());
}

Rezultat<Json> ComutaServerMCP(Nucleu& n, const Json& a) {
  return n.mcp->Comuta(a[0].get<std::string>(), a[1].get<bool>());
}

Rezultat<Json> StergeServerMCP(Nucleu& n, const Json& a) {
  // An error from Sterge is passed on as an Eroare; otherwise its value is wrapped in Json for the
  // caller.
  auto r = n.mcp->Sterge(a[0].get<std::string>());
  if (!r.ok()) return Eroare{r.eroare()};
  return Json(*r);
}

}  // namespace operatii
