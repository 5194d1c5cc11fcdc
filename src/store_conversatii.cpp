// Conversations and their messages.
#include "store_intern.h"

using store::Rand;
using store::Sql;

namespace {

// The eight stored columns, in the order of every conversation query.
Conversatie citesteConv(Rand& r) {
  Conversatie c;
  // The fields follow the column order of ConvLista and ConvUna, because Rand reads columns left
  // to right; reordering either side shifts every value.
  r.citeste(c.ID, c.Titlu, c.Model, c.Mod, c.Acces, c.Gandire, c.Creata, c.Atinsa);
  return c;
}

Mesaj citesteMesaj(Rand& r) {
  Mesaj m;
  // The column order of MesajeLista, whose COALESCE ensures Unelte always reads as text.
  r.citeste(m.ID, m.ConvID, m.Rol, m.Text, m.Unelte, m.Creat);
  return m;
}

}  // namespace

Rezultat<void> Store::CreeazaConv(const Conversatie& c) {
  // Gandire is bound as 0 or 1, and the times are bound as their stored text.
  return pool_->executa(Sql::ConvCreeaza, c.ID, c.Titlu, c.Model, c.Mod, c.Acces, c.Gandire,
                        textTimp(c.Creata), textTimp(c.Atinsa));
}

Rezultat<std::vector<Conversatie>> Store::Conversatii() {
  return pool_->lista<Conversatie>(Sql::ConvLista, [](Rand& r) {
    Conversatie c = citesteConv(r);
    // The ninth column, after the eight that citesteConv reads, is the message count.
    c.NrMesaje = r.intreg();
    return c;
  });
}

Rezultat<Conversatie> Store::Conv(const std::string& id) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  auto p = i->pregateste(Sql::ConvUna);
  if (!p.ok()) return Eroare{p.eroare()};
  p->leaga(1, id);
  int rc = p->pas();
  // A missing id gets its own error text, separate from a failing step.
  if (rc == SQLITE_DONE) return Eroare{"sql: no rows in result set"};
  if (rc != SQLITE_ROW) return Eroare{p->eroare()};
  Rand r(p->st());
  Conversatie c = citesteConv(r);
  if (!r.eroare().empty()) return Eroare{r.eroare()};
  return c;
}

Rezultat<void> Store::ActualizeazaConv(const Conversatie& c) {
  // Atinsa is always set to the current time; the value in `c` is not used.
  return pool_->executa(Sql::ConvActualizeaza, c.Titlu, c.Model, c.Mod, c.Acces, c.Gandire,
                        textTimp(Timp::Acum()), c.ID);
}

Rezultat<void> Store::StergeConv(const std::string& id) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  // Foreign keys are off: the messages go first, by hand.
  if (auto r = i->executa(Sql::MesajeSterge, id); !r.ok()) return r;
  // Both deletes run in autocommit mode on the same connection, one after the other.
  return i->executa(Sql::ConvSterge, id);
}

Rezultat<void> Store::AdaugaMesaj(const Mesaj& m) {
  auto i = pool_->ia();
  if (!i.ok()) return Eroare{i.eroare()};
  auto r = i->executa(Sql::MesajAdauga, m.ID, m.ConvID, m.Rol, m.Text, m.Unelte, textTimp(m.Creat));
  if (!r.ok()) return r;
  // Moving the conversation to the top is best effort; the message is already stored.
  (void)i->executa(Sql::ConvAtinge, textTimp(Timp::Acum()), m.ConvID);
  return {};
}

Rezultat<std::vector<Mesaj>> Store::Mesaje(const std::string& convId) {
  // The messages come back in the order they were created.
  return pool_->lista<Mesaj>(Sql::MesajeLista, citesteMesaj, convId);
}
