// Conversations and messages: writing, listing order, counts, deleting, bad rows, JSON forms.
#include <chrono>

#include "util/store_comun.h"

namespace {

using namespace std::chrono;

// Builds a time on 2025-03-14 at 08:00 UTC plus the given minutes, at an offset in seconds: the
// default 7200 is +02:00, so la(1) is stored as 10:01:00 +0200 EET.
Timp la(int minute, int32_t decalaj = 7200, std::string zona = "EET") {
  Timp t;
  t.clipa = sys_days(year{2025} / 3 / 14) + hours(8) + std::chrono::minutes(minute);
  t.decalaj = decalaj;
  t.zona = std::move(zona);
  return t;
}

Conversatie conv(const std::string& id, int minut) {
  Conversatie c;
  c.ID = id;
  c.Titlu = "Conversație nouă";
  c.Model = "qwen";
  c.Mod = "aprobare";
  c.Acces = "citire";
  c.Gandire = false;
  // Created and touched share one time, so the list order follows the minute passed.
  c.Creata = c.Atinsa = la(minut);
  return c;
}

Mesaj mesaj(const std::string& id, const std::string& conv, int minut, std::string unelte = "") {
  Mesaj m;
  m.ID = id;
  m.ConvID = conv;
  m.Rol = "user";
  m.Text = "text " + id;
  m.Unelte = std::move(unelte);
  m.Creat = la(minut);
  return m;
}

std::vector<std::string> iduri(const std::vector<Conversatie>& v) {
  std::vector<std::string> r;
  for (const auto& c : v) r.push_back(c.ID);
  return r;
}

using Conversatii = StoreTest;

TEST_F(Conversatii, CreeazaCitesteSiNumaraMesajele) {
  auto goala = s->Conversatii();
  ASSERT_TRUE(goala.ok());
  EXPECT_TRUE(goala->empty());

  Conversatie a = conv("a", 1);
  a.Titlu = "";  // empty texts stay empty strings
  // A monotonic reading of 5.123456789 s is kept in the stored text as the m=+ suffix and survives
  // the round trip.
  a.Creata.monoton = nanoseconds(5123456789);
  ASSERT_TRUE(s->CreeazaConv(a).ok());
  EXPECT_EQ(valoareBruta(cale, "SELECT creata FROM conversatii"),
            "2025-03-14 10:01:00 +0200 EET m=+5.123456789");
  // An empty title is stored as an empty text, not NULL.
  EXPECT_EQ(valoareBruta(cale, "SELECT typeof(titlu) FROM conversatii"), "text");
  // The same id twice fails with SQLite's own constraint message.
  EXPECT_EQ(s->CreeazaConv(a).eroare(), "UNIQUE constraint failed: conversatii.id");

  auto citita = s->Conv("a");
  ASSERT_TRUE(citita.ok()) << citita.eroare();
  EXPECT_EQ(citita->Titlu, "");
  EXPECT_EQ(citita->Model, "qwen");
  EXPECT_EQ(citita->Mod, "aprobare");
  EXPECT_EQ(citita->Acces, "citire");
  EXPECT_FALSE(citita->Gandire);
  EXPECT_EQ(citita->Creata, a.Creata);
  EXPECT_EQ(citita->Atinsa, a.Atinsa);
  EXPECT_EQ(citita->NrMesaje, 0);

  auto lista = s->Conversatii();
  ASSERT_TRUE(lista.ok());
  ASSERT_EQ(lista->size(), 1u);
  EXPECT_EQ((*lista)[0].NrMesaje, 0);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(s->AdaugaMesaj(mesaj("m" + std::to_string(i), "a", i)).ok());
  EXPECT_EQ((*s->Conversatii())[0].NrMesaje, 3);
  // Only the list counts messages; a single conversation read leaves NrMesaje at 0.
  EXPECT_EQ(s->Conv("a")->NrMesaje, 0);

  // An unknown id gives this error text rather than an empty conversation.
  EXPECT_EQ(s->Conv("necunoscut").eroare(), "sql: no rows in result set");
}

TEST_F(Conversatii, ActivitateaMutaConversatiaInCapulListei) {
  ASSERT_TRUE(s->CreeazaConv(conv("veche", 1)).ok());
  ASSERT_TRUE(s->CreeazaConv(conv("noua", 2)).ok());
  EXPECT_EQ(iduri(*s->Conversatii()), (std::vector<std::string>{"noua", "veche"}));

  // A message stores the current time as the conversation's activity.
  ASSERT_TRUE(s->AdaugaMesaj(mesaj("m1", "veche", 3)).ok());
  EXPECT_EQ(iduri(*s->Conversatii()), (std::vector<std::string>{"veche", "noua"}));

  // So does an update, which changes the fields but never `creata`, and leaves its argument.
  Conversatie n = *s->Conv("noua");
  n.Titlu = "Titlu schimbat";
  n.Gandire = true;
  // Ignored on update: the check below still finds the original la(2).
  n.Creata = la(50);
  const Timp inainte = n.Atinsa;
  ASSERT_TRUE(s->ActualizeazaConv(n).ok());
  EXPECT_EQ(n.Atinsa, inainte);
  auto lista = *s->Conversatii();
  EXPECT_EQ(iduri(lista), (std::vector<std::string>{"noua", "veche"}));
  EXPECT_EQ(lista[0].Titlu, "Titlu schimbat");
  EXPECT_TRUE(lista[0].Gandire);
  EXPECT_EQ(lista[0].Creata, la(2));
  // atinsa moved forward to the current time, which also carries the monotonic suffix checked
  // next.
  EXPECT_GT(lista[0].Atinsa.clipa, la(2).clipa);
  EXPECT_NE(valoareBruta(cale, "SELECT atinsa FROM conversatii WHERE id='noua'").find(" m=+"),
            std::string::npos);

  // Unknown ids change nothing and are not errors.
  EXPECT_TRUE(s->ActualizeazaConv(conv("fantoma", 9)).ok());
  EXPECT_TRUE(s->StergeConv("fantoma").ok());
  EXPECT_EQ(s->Conversatii()->size(), 2u);
}

TEST_F(Conversatii, OrdineaDupaTextulTimpului) {
  // Inserted out of order; read back oldest first, by the stored text.
  for (int minut : {7, 2, 9, 1, 5}) {
    // Minutes 7, 2, 9, 1, 5 become texts 10:07, 10:02 and so on with one offset, so text order is
    // also time order: m1, m2, m5, m7, m9.
    ASSERT_TRUE(s->AdaugaMesaj(mesaj("m" + std::to_string(minut), "c", minut)).ok());
  }
  auto mesaje = s->Mesaje("c");
  ASSERT_TRUE(mesaje.ok()) << mesaje.eroare();
  std::vector<std::string> ordine;
  for (const auto& m : *mesaje) ordine.push_back(m.ID);
  EXPECT_EQ(ordine, (std::vector<std::string>{"m1", "m2", "m5", "m7", "m9"}));
  // Messages may name a conversation that does not exist; nothing enforces the link.
  EXPECT_TRUE(s->Conversatii()->empty());
  EXPECT_TRUE(s->Mesaje("alta")->empty());
}

TEST_F(Conversatii, StergereaIaSiMesajele) {
  ASSERT_TRUE(s->CreeazaConv(conv("a", 1)).ok());
  ASSERT_TRUE(s->CreeazaConv(conv("b", 2)).ok());
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(s->AdaugaMesaj(mesaj("a" + std::to_string(i), "a", i)).ok());
    ASSERT_TRUE(s->AdaugaMesaj(mesaj("b" + std::to_string(i), "b", i)).ok());
  }
  // Deleting a conversation also deletes its messages, as the raw count of 4 below confirms.
  ASSERT_TRUE(s->StergeConv("a").ok());
  EXPECT_TRUE(s->Mesaje("a")->empty());
  EXPECT_EQ(s->Conv("a").eroare(), "sql: no rows in result set");
  EXPECT_EQ(s->Mesaje("b")->size(), 4u);
  EXPECT_EQ(valoareBruta(cale, "SELECT COUNT(*) FROM mesaje"), "4");
}

TEST_F(Conversatii, UnelteleSiFormaJson) {
  ASSERT_TRUE(s->CreeazaConv(conv("c", 1)).ok());
  const std::string urma = R"([{"id":"x","function":{"name":"listeaza","arguments":"{}"}}])";
  ASSERT_TRUE(s->AdaugaMesaj(mesaj("gol", "c", 1)).ok());
  ASSERT_TRUE(s->AdaugaMesaj(mesaj("cu", "c", 2, urma)).ok());
  // Text that is not JSON is still accepted and stored.
  ASSERT_TRUE(s->AdaugaMesaj(mesaj("rau", "c", 3, "{nu e json")).ok());
  // A NULL unelte inserted directly reads back as an empty string, like the default.
  ASSERT_EQ(sqlBrut(cale,
                    "INSERT INTO mesaje VALUES('nul','c','tool','t',NULL,"
                    "'2025-03-14 10:04:00 +0200 EET')"),
            "");
  auto m = s->Mesaje("c");
  ASSERT_TRUE(m.ok()) << m.eroare();
  ASSERT_EQ(m->size(), 4u);
  EXPECT_EQ((*m)[0].Unelte, "");
  EXPECT_EQ((*m)[1].Unelte, urma);
  EXPECT_EQ((*m)[3].Unelte, "");

  // Empty tools are left out of the JSON, and times are written with their offset, as
  // 10:01:00+02:00.
  EXPECT_EQ(
      jsonText(inJson((*m)[0])),
      R"({"id":"gol","conv_id":"c","rol":"user","text":"text gol","creat":"2025-03-14T10:01:00+02:00"})");
  // Valid JSON tools are embedded as a value, not as a quoted string.
  EXPECT_EQ(jsonText(inJson((*m)[1])),
            R"({"id":"cu","conv_id":"c","rol":"user","text":"text cu","unelte":)" + urma +
                R"(,"creat":"2025-03-14T10:02:00+02:00"})");
  // Invalid JSON is kept as a plain JSON string.
  EXPECT_EQ(inJson((*m)[2])["unelte"], Json("{nu e json"));
  EXPECT_FALSE(inJson((*m)[3]).contains("unelte"));

  Conversatie c = *s->Conv("c");
  // UTC plus 120 ms prints as 08:00:00.12Z: Z for a zero offset, trailing zeros of the fraction
  // dropped.
  c.Creata = la(0, 0, "UTC");
  c.Creata.clipa += milliseconds(120);
  c.Atinsa = la(1);  // the stored one moved on with each message
  c.NrMesaje = 4;
  EXPECT_EQ(
      jsonText(inJson(c)),
      R"({"id":"c","titlu":"Conversație nouă","model":"qwen","mod":"aprobare","acces":"citire",)"
      R"("gandire":false,"creata":"2025-03-14T08:00:00.12Z","atinsa":"2025-03-14T10:01:00+02:00",)"
      R"("nr_mesaje":4})");
}

TEST_F(Conversatii, RandurileStricateOpresteLista) {
  ASSERT_TRUE(s->CreeazaConv(conv("bun", 1)).ok());
  struct Caz {
    std::string sql;
    std::string fragmentEroare;
  };
  // Each case breaks one column: gandire outside 0 and 1 or NULL, an unparseable atinsa, and NULL
  // creata or titlu; the error names the column or the bad text.
  const Caz cazuri[] = {
      {"UPDATE conversatii SET gandire=2", "gandire"},
      {"UPDATE conversatii SET gandire=NULL", "gandire"},
      {"UPDATE conversatii SET atinsa='ieri'", "ieri"},
      {"UPDATE conversatii SET creata=NULL", "creata"},
      {"UPDATE conversatii SET titlu=NULL", "titlu"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.sql);
    // Each round first deletes the previous broken copy, then clones bun as stricat and breaks
    // only the copy.
    ASSERT_EQ(sqlBrut(cale,
                      "DELETE FROM conversatii WHERE id='stricat';"
                      "INSERT INTO conversatii SELECT 'stricat',titlu,model,mod,acces,"
                      "gandire,creata,atinsa FROM conversatii WHERE id='bun';" +
                          c.sql + " WHERE id='stricat'"),
              "");
    auto lista = s->Conversatii();
    // One bad row fails the whole list rather than being skipped.
    ASSERT_FALSE(lista.ok());
    EXPECT_NE(lista.eroare().find(c.fragmentEroare), std::string::npos) << lista.eroare();
    EXPECT_FALSE(s->Conv("stricat").ok());
    // A good row is still readable on its own.
    EXPECT_TRUE(s->Conv("bun").ok());
  }
  // The same for messages: a bad time fails the history.
  ASSERT_TRUE(s->AdaugaMesaj(mesaj("m", "bun", 1)).ok());
  // A time in another text layout cannot be parsed, so the history fails.
  ASSERT_EQ(sqlBrut(cale, "UPDATE mesaje SET creat='14.03.2025'"), "");
  EXPECT_FALSE(s->Mesaje("bun").ok());
}

}  // namespace
