// Stored time texts: writing, reading every accepted form, and the RFC 3339 form for the page.
#include <gtest/gtest.h>
#include <time.h>

#include <optional>
#include <regex>

#include "timp.h"
#include "util/mediu.h"

namespace {

using namespace std::chrono;

// 2025-03-14 08:22:33.1234567 UTC
const sys_time<nanoseconds> clipaTest =
    sys_days(year{2025} / 3 / 14) + hours(8) + minutes(22) + seconds(33) + nanoseconds(123456700);

// Sets the three fields one by one on a default Timp and leaves monoton as the default gives it.
// This lets the cases fix an exact instant, offset and zone name without reading the clock.
Timp timpLa(sys_time<nanoseconds> clipa, int32_t decalaj, std::string zona) {
  Timp t;
  t.clipa = clipa;
  t.decalaj = decalaj;
  t.zona = std::move(zona);
  return t;
}

// Sets TZ for the life of the object and puts the previous value back; the C library rereads it
// each time.
class ZonaLocala {
 public:
  // The VariabilaMediu is built in place from "TZ" and the zone text. tzset runs only afterwards,
  // so the C library sees the new zone before Timp::Acum reads local time.
  explicit ZonaLocala(const char* tz) : tz_(std::in_place, "TZ", tz) { tzset(); }
  // Order matters here. reset destroys the VariabilaMediu first, which puts the previous TZ back,
  // and only then does tzset reread it. Calling tzset first would leave the C library on the test
  // zone after the object is gone.
  ~ZonaLocala() {
    tz_.reset();
    tzset();
  }

 private:
  // Held in an optional so the destructor can end its life at a chosen moment, before tzset,
  // rather than after the destructor body.
  std::optional<VariabilaMediu> tz_;
};

TEST(Timp, ScrieSiCitesteCuDiferiteDecalaje) {
  struct Caz {
    Timp t;
    std::string text;
    std::string rfc;
  };
  // decalaj is in seconds east of UTC and shifts the written wall time. For example, clipaTest
  // 08:22:33 with -12600 (-3h30) gives 04:52:33 and "-0330". The fraction 123456700 ns is written
  // as .1234567, with trailing zeros trimmed in both forms.
  const Caz cazuri[] = {
      {timpLa(clipaTest, 7200, "EET"), "2025-03-14 10:22:33.1234567 +0200 EET",
       "2025-03-14T10:22:33.1234567+02:00"},
      {timpLa(clipaTest, -12600, "NST"), "2025-03-14 04:52:33.1234567 -0330 NST",
       "2025-03-14T04:52:33.1234567-03:30"},
      {timpLa(clipaTest, 19800, "IST"), "2025-03-14 13:52:33.1234567 +0530 IST",
       "2025-03-14T13:52:33.1234567+05:30"},
      {timpLa(clipaTest, 0, "UTC"), "2025-03-14 08:22:33.1234567 +0000 UTC",
       "2025-03-14T08:22:33.1234567Z"},
      // A zone without a name repeats its offset.
      {timpLa(clipaTest, 10800, ""), "2025-03-14 11:22:33.1234567 +0300 +0300",
       "2025-03-14T11:22:33.1234567+03:00"},
      // Crossing midnight backwards, and a whole second with no fraction.
      {timpLa(sys_days(year{2024} / 1 / 1) + hours(1), -18000, "EST"),
       "2023-12-31 20:00:00 -0500 EST", "2023-12-31T20:00:00-05:00"},
      // All nine digits, and a leap day.
      {timpLa(sys_days(year{2024} / 2 / 29) + hours(23) + nanoseconds(1), 50400, "LINT"),
       "2024-03-01 13:00:00.000000001 +1400 LINT", "2024-03-01T13:00:00.000000001+14:00"},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(textTimp(c.t), c.text);
    EXPECT_EQ(rfc3339(c.t), c.rfc);
    // Reading back must give the same clipa to the nanosecond, so the written text has to keep
    // every significant fraction digit.
    auto citit = citesteTimp(c.text);
    ASSERT_TRUE(citit.ok()) << citit.eroare();
    EXPECT_EQ(citit->clipa, c.t.clipa);
    EXPECT_EQ(citit->decalaj, c.t.decalaj);
    EXPECT_EQ(citit->zona, c.t.zona);
    EXPECT_FALSE(citit->monoton.has_value());
    // Written again, a time read back has no monotonic part and the same text.
    EXPECT_EQ(textTimp(*citit), c.text);
  }
}

// Timp::Acum must take its offset and zone name from TZ and carry a monotonic reading. The test
// checks both, then that reading the text drops the monotonic part.
TEST(Timp, AcumAreZonaLocalaSiCitireMonotona) {
  struct Caz {
    const char* tz;
    std::string decalaj;  // the offset written at any date for these fixed zones
    std::string zona;
  };
  // These are POSIX TZ strings, where the sign is inverted. "EET-2" is two hours east of UTC and
  // is written +0200.
  const Caz cazuri[] = {
      {"UTC0", "+0000", "UTC"},
      {"EET-2", "+0200", "EET"},
      {"<+0530>-5:30", "+0530", "+0530"},  // tzdata's numeric placeholder counts as no name
      {"NST3:30", "-0330", "NST"},
  };
  // The fraction group must end in a non-zero digit, allowing at most nine digits, since trailing
  // zeros are trimmed. Group 2 is the offset and group 3 the zone name. The " m=+" suffix with
  // nine decimals appears only because Acum set monoton.
  const std::regex forma(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{0,8}[1-9])? ([+-]\d{4}) (\S+) m=\+\d+\.\d{9})");
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.tz);
    ZonaLocala z(c.tz);
    Timp acum = Timp::Acum();
    ASSERT_TRUE(acum.monoton.has_value());
    std::string text = textTimp(acum);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, forma)) << text;
    EXPECT_EQ(m[2].str(), c.decalaj);
    EXPECT_EQ(m[3].str(), c.zona);
    auto citit = citesteTimp(text);
    ASSERT_TRUE(citit.ok()) << citit.eroare();
    EXPECT_EQ(citit->clipa, acum.clipa);
    EXPECT_EQ(citit->decalaj, acum.decalaj);
    EXPECT_FALSE(citit->monoton.has_value());
    // Writing the read time again must reproduce the text up to " m=". This shows the monotonic
    // suffix is the only thing reading drops.
    EXPECT_EQ(textTimp(*citit), text.substr(0, text.find(" m=")));
  }
}

// Accepts T or space as separator, colon offsets, Z, no seconds, a bare date, surrounding spaces,
// and an ignored m= suffix even when negative. For example, "10:22:33-03:30" gives UTC 13:52:33
// with decalaj -12600. A tenth fraction digit does not change the nanoseconds.
TEST(Timp, CitesteFormeleAlternative) {
  const auto baza = sys_days(year{2025} / 3 / 14);
  struct Caz {
    std::string text;
    sys_time<nanoseconds> clipa;
    int32_t decalaj;
  };
  const Caz cazuri[] = {
      {"2025-03-14T10:22:33Z", baza + hours(10) + minutes(22) + seconds(33), 0},
      {"2025-03-14 10:22:33.25+02:00",
       baza + hours(8) + minutes(22) + seconds(33) + milliseconds(250), 7200},
      {"2025-03-14T10:22:33-03:30", baza + hours(13) + minutes(52) + seconds(33), -12600},
      {"2025-03-14T10:22:33.5+00:00Z",
       baza + hours(10) + minutes(22) + seconds(33) + milliseconds(500), 0},
      {"2025-03-14 10:22:33.123456789",
       baza + hours(10) + minutes(22) + seconds(33) + nanoseconds(123456789), 0},
      {"2025-03-14T10:22:33.1234567891",
       baza + hours(10) + minutes(22) + seconds(33) + nanoseconds(123456789), 0},
      {"2025-03-14 10:22", baza + hours(10) + minutes(22), 0},
      {"2025-03-14T10:22Z", baza + hours(10) + minutes(22), 0},
      {"2025-03-14", baza, 0},
      {"  2025-03-14 10:22:33 +0200 EET m=+5.123456789 ",
       baza + hours(8) + minutes(22) + seconds(33), 7200},
      {"2025-03-14 10:22:33 -0700 -0700 m=-1.000000000",
       baza + hours(17) + minutes(22) + seconds(33), -25200},
  };
  for (const auto& c : cazuri) {
    SCOPED_TRACE(c.text);
    auto t = citesteTimp(c.text);
    ASSERT_TRUE(t.ok()) << t.eroare();
    EXPECT_EQ(t->clipa, c.clipa);
    EXPECT_EQ(t->decalaj, c.decalaj);
  }
  // Without an offset the time is UTC, and says so.
  EXPECT_EQ(textTimp(*citesteTimp("2025-03-14T10:22:33Z")), "2025-03-14 10:22:33 +0000 UTC");
}

// Rejected forms include a numeric offset without a zone name in the space form, +2500, two zone
// names, a colonless offset after T, and 29 February of 2025. Every error must mention "timp".
TEST(Timp, TexteFaraFormaSuntRespinse) {
  const char* gresite[] = {
      "",
      "ieri",
      "14/03/2025",
      "2025-3-14",
      "2025-13-01",
      "2025-02-29",
      "2025-03-14 24:00:00",
      "2025-03-14 10:60",
      "2025-03-14 10:22:61",
      "2025-03-14 10:22:33 +0200",
      "2025-03-14 10:22:33 +2500 X",
      "2025-03-14 10:22:33 +0200 EET EEST",
      "2025-03-14 10:22:33.+02:00",
      "2025-03-14T10:22:33+0200",
      "2025-03-14 10",
      "2025-03-14ZZ",
      "20250314",
  };
  for (const char* g : gresite) {
    SCOPED_TRACE(g);
    auto t = citesteTimp(g);
    ASSERT_FALSE(t.ok());
    EXPECT_NE(t.eroare().find("timp"), std::string::npos) << t.eroare();
  }
}

// With no fraction, no dot is written. 120 µs is 000120000 ns, and after trimming the zeros it
// becomes .00012.
TEST(Timp, Rfc3339TaieZerourileFractiei) {
  struct Caz {
    nanoseconds fractie;
    std::string text;
  };
  const Caz cazuri[] = {
      {nanoseconds(0), "2025-03-14T08:22:33Z"},
      {milliseconds(100), "2025-03-14T08:22:33.1Z"},
      {microseconds(120), "2025-03-14T08:22:33.00012Z"},
      {nanoseconds(999999999), "2025-03-14T08:22:33.999999999Z"},
  };
  for (const auto& c : cazuri) {
    auto t = timpLa(
        sys_days(year{2025} / 3 / 14) + hours(8) + minutes(22) + seconds(33) + c.fractie, 0, "UTC");
    EXPECT_EQ(rfc3339(t), c.text);
  }
}

}  // namespace
