// The tool servers' rows.
#include "store_intern.h"

using store::Rand;
using store::Sql;

namespace {

// Reads the fields in the column order of the server list query: each Rand read takes the next
// column, so this order must match that query's column list.
ServerMCP citesteServer(Rand& r) {
  ServerMCP s;
  r.citeste(s.ID, s.Nume, s.Tip, s.Tinta, s.Activ, s.Creat);
  return s;
}

}  // namespace

Rezultat<void> Store::AdaugaServerMCP(const ServerMCP& s) {
  return pool_->executa(Sql::ServerMcpAdauga, s.ID, s.Nume, s.Tip, s.Tinta, s.Activ,
                        textTimp(s.Creat));
}

Rezultat<std::vector<ServerMCP>> Store::ServereMCP() {
  return pool_->lista<ServerMCP>(Sql::ServereMcpLista, citesteServer);
}

Rezultat<bool> Store::ComutaServerMCP(const std::string& id, bool activ) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  if (auto r = i->executa(Sql::ServerMcpComuta, activ, id); !r.ok()) return Eroare{r.eroare()};
  // sqlite3_changes reports the rows touched by the last statement on this same pooled connection,
  // so it is read on `i` right after the update; false means no server had that id.
  return sqlite3_changes((*i)->db()) > 0;
}

Rezultat<bool> Store::StergeServerMCP(const std::string& id) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  if (auto r = i->executa(Sql::ServerMcpSterge, id); !r.ok()) return Eroare{r.eroare()};
  return sqlite3_changes((*i)->db()) > 0;
}
