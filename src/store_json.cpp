// The records' JSON forms for the page.
#include "store.h"

namespace {

// The tool trace is embedded as the JSON it holds; a trace that is not JSON travels as a string.
Json unelteJson(const std::string& unelte) {
  Json j = citesteJson(unelte);
  if (j.is_discarded()) return Json(unelte);
  return j;
}

}  // namespace

Json inJson(const Conversatie& c) {
  Json j = Json::object();
  j["id"] = c.ID;
  j["titlu"] = c.Titlu;
  j["model"] = c.Model;
  j["mod"] = c.Mod;
  j["acces"] = c.Acces;
  j["gandire"] = c.Gandire;
  j["creata"] = rfc3339(c.Creata);
  j["atinsa"] = rfc3339(c.Atinsa);
  j["nr_mesaje"] = c.NrMesaje;
  return j;
}

Json inJson(const Mesaj& m) {
  Json j = Json::object();
  j["id"] = m.ID;
  j["conv_id"] = m.ConvID;
  j["rol"] = m.Rol;
  j["text"] = m.Text;
  if (!m.Unelte.empty()) j["unelte"] = unelteJson(m.Unelte);
  j["creat"] = rfc3339(m.Creat);
  return j;
}

Json inJson(const Sursa& s) {
  Json j = Json::object();
  j["id"] = s.ID;
  j["nume"] = s.Nume;
  j["tip"] = s.Tip;
  j["cale"] = s.Cale;
  j["colectie"] = s.Colectie;
  j["descriere"] = s.Descriere;
  j["activa"] = s.Activa;
  j["stare"] = s.Stare;
  j["detalii"] = s.Detalii;
  j["fragmente"] = s.Fragmente;
  j["octeti"] = s.Octeti;
  if (s.Indexata) j["indexata"] = rfc3339(*s.Indexata);
  return j;
}

Json inJson(const Potrivire& p) {
  Json j = Json::object();
  j["sursa"] = p.Sursa;
  j["descriere"] = p.Descriere;
  j["radacina"] = p.Radacina;
  j["cale"] = p.Cale;
  j["text"] = p.Text;
  return j;
}
