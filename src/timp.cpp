/*
 * Converts Timp values to and from text: textTimp writes the stored form, rfc3339 the page form,
 * and citesteTimp reads stored text back. Reading goes through a strict Cursor that fills a
 * Campuri record; formaPrincipala tries the stored form first, then formaAlternativa tries
 * date-only and ISO-like forms in a fixed order. dinCampuri checks the fields and turns wall-clock
 * fields plus offset into a UTC instant, borrowing the local zone's name when offsets agree.
 * Writing goes the other way through perete, which shifts the instant by its offset to recover the
 * wall clock.
 */
#include "timp.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "platforma/text.h"

namespace {

using namespace std::chrono;

// Monotonic readings count from the moment the program was loaded.
const steady_clock::time_point inceputProces = steady_clock::now();

// The local zone at `clipa`: its offset in seconds and its abbreviation (empty when tzdata has
// only a numeric placeholder such as "+03").
void zonaLocala(sys_time<nanoseconds> clipa, int32_t& decalaj, std::string& zona) {
  // floor rather than a cast, so an instant half a second before the epoch lands on second -1, the
  // second it falls in.
  time_t secunde = static_cast<time_t>(floor<seconds>(clipa).time_since_epoch().count());
  tm local{};
  // When localtime_r fails the time gets offset 0 and no zone name.
  if (localtime_r(&secunde, &local) == nullptr) {
    decalaj = 0;
    zona.clear();
    return;
  }
  decalaj = static_cast<int32_t>(local.tm_gmtoff);
  zona = local.tm_zone != nullptr ? local.tm_zone : "";
  // A name starting with a sign is a numeric placeholder; clearing it lets textTimp write the
  // offset where the name would go.
  if (!zona.empty() && (zona[0] == '+' || zona[0] == '-')) zona.clear();
}

// The fields as read from text, not yet checked; areDecalaj tells dinCampuri whether to subtract
// decalaj or treat the time as UTC.
struct Campuri {
  int an = 0, luna = 0, zi = 0, ora = 0, minut = 0, secunda = 0;
  int64_t nano = 0;
  bool areDecalaj = false;
  int32_t decalaj = 0;
  std::string zona;
};

// A strict reader over the text: each step either consumes what it expects or fails.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool gata() const { return i_ == s_.size(); }
  bool litera(char c) {
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  bool urmeaza(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool cifre(int n, int& valoare) {
    // The remaining length is checked first, so a short text fails without reading past its end;
    // the position moves only on success.
    if (s_.size() - i_ < static_cast<size_t>(n)) return false;
    int v = 0;
    for (int k = 0; k < n; ++k) {
      char c = s_[i_ + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i_ += n;
    valoare = v;
    return true;
  }
  // An optional fraction of a second: "." and at least one digit; digits past the ninth are
  // dropped.
  bool fractie(int64_t& nano) {
    if (!urmeaza('.')) return true;
    // A '.' with no digit after it fails, so "10:22:33." is rejected rather than read as whole
    // seconds.
    if (i_ + 1 >= s_.size() || s_[i_ + 1] < '0' || s_[i_ + 1] > '9') return false;
    ++i_;
    int64_t v = 0;
    int n = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      if (n < 9) {
        v = v * 10 + (s_[i_] - '0');
        ++n;
      }
      ++i_;
    }
    // Scales to nanoseconds: ".5" reads one digit, 5, then times 10^8 gives 500000000.
    for (; n < 9; ++n) v *= 10;
    nano = v;
    return true;
  }
  std::string_view rest() const { return s_.substr(i_); }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

// Exactly four year digits, so negative years and years past 9999 do not read.
bool citesteData(Cursor& c, Campuri& f) {
  return c.cifre(4, f.an) && c.litera('-') && c.cifre(2, f.luna) && c.litera('-') &&
         c.cifre(2, f.zi);
}

// Whether a clock time goes on past its minutes ("10:22:33.5") or stops there ("10:22").
enum class Secunde { Cu, Fara };

// The two ways an offset is written: "+0200" in the stored form, "+02:00" in RFC 3339.
enum class FormaDecalaj { Compacta, CuDouaPuncte };

bool citesteOra(Cursor& c, Campuri& f, Secunde secunde) {
  if (!(c.cifre(2, f.ora) && c.litera(':') && c.cifre(2, f.minut))) return false;
  if (secunde == Secunde::Fara) return true;
  return c.litera(':') && c.cifre(2, f.secunda) && c.fractie(f.nano);
}

bool citesteDecalaj(Cursor& c, Campuri& f, FormaDecalaj forma) {
  int semn = 0;
  if (c.litera('+')) {
    semn = 1;
  } else if (c.litera('-')) {
    semn = -1;
  } else {
    return false;
  }
  int ore = 0, minute = 0;
  if (!c.cifre(2, ore)) return false;
  if (forma == FormaDecalaj::CuDouaPuncte && !c.litera(':')) return false;
  if (!c.cifre(2, minute)) return false;
  // Rejects offsets such as "+2400" or "+0160" that the digit reads alone would accept.
  if (ore > 23 || minute > 59) return false;
  f.areDecalaj = true;
  f.decalaj = semn * (ore * 3600 + minute * 60);
  return true;
}

std::string textDecalaj(int32_t decalaj, FormaDecalaj forma) {
  char semn = decalaj < 0 ? '-' : '+';
  // Formats the magnitude and puts the sign in front: -5400 s gives "-0130" or "-01:30"; seconds
  // below a whole minute are dropped.
  int32_t a = decalaj < 0 ? -decalaj : decalaj;
  char buf[16];
  std::snprintf(buf, sizeof buf, forma == FormaDecalaj::CuDouaPuncte ? "%c%02d:%02d" : "%c%02d%02d",
                semn, a / 3600, (a / 60) % 60);
  return buf;
}

std::optional<Timp> dinCampuri(const Campuri& f) {
  year_month_day zi{year{f.an}, month{static_cast<unsigned>(f.luna)},
                    day{static_cast<unsigned>(f.zi)}};
  // year_month_day::ok rejects dates like February 30, and secunda > 59 rejects a leap second
  // written as ":60".
  if (!zi.ok() || f.ora > 23 || f.minut > 59 || f.secunda > 59) return std::nullopt;
  Timp t;
  auto local =
      sys_days(zi) + hours(f.ora) + minutes(f.minut) + seconds(f.secunda) + nanoseconds(f.nano);
  if (f.areDecalaj) {
    // Wall clock minus offset gives UTC: 10:00 at +0200 becomes 08:00 UTC.
    t.clipa = local - seconds(f.decalaj);
    t.decalaj = f.decalaj;
    if (!f.zona.empty()) {
      t.zona = f.zona;
    } else {
      // An offset alone takes the local zone's name when that zone had the same offset then.
      int32_t decalajLocal = 0;
      std::string zonaLocalaText;
      zonaLocala(t.clipa, decalajLocal, zonaLocalaText);
      // Compared at that instant, so a +0300 time gets the local name only if the local zone used
      // +0300 then; otherwise the name stays empty.
      if (decalajLocal == f.decalaj) t.zona = zonaLocalaText;
    }
  } else {
    t.clipa = local;
    t.decalaj = 0;
    // A time written without an offset counts as UTC.
    t.zona = "UTC";
  }
  return t;
}

// The form written by textTimp, without the monotonic part.
std::optional<Timp> formaPrincipala(std::string_view s) {
  Cursor c(s);
  Campuri f;
  // The stored form needs single spaces between its parts and the compact offset; the alternative
  // forms never carry a zone name.
  if (!(citesteData(c, f) && c.litera(' ') && citesteOra(c, f, Secunde::Cu) && c.litera(' ') &&
        citesteDecalaj(c, f, FormaDecalaj::Compacta) && c.litera(' ')))
    return std::nullopt;
  std::string_view zona = c.rest();
  // The zone name is the rest of the text and must be one token with no spaces or control bytes.
  if (zona.empty()) return std::nullopt;
  for (char ch : zona)
    if (ch == ' ' || ch == '\t' || static_cast<unsigned char>(ch) < 0x20) return std::nullopt;
  // A zone without a name repeats its offset; keep no name then.
  if (zona != textDecalaj(f.decalaj, FormaDecalaj::Compacta)) f.zona = std::string(zona);
  return dinCampuri(f);
}

enum class Forma { CuDecalaj, FaraDecalaj, OraMinut, DoarData };

std::optional<Timp> formaAlternativa(std::string_view s, Forma forma, char separator) {
  Cursor c(s);
  Campuri f;
  if (!citesteData(c, f)) return std::nullopt;
  if (forma != Forma::DoarData) {
    if (!c.litera(separator)) return std::nullopt;
    if (!citesteOra(c, f, forma == Forma::OraMinut ? Secunde::Fara : Secunde::Cu))
      return std::nullopt;
    if (forma == Forma::CuDecalaj && !citesteDecalaj(c, f, FormaDecalaj::CuDouaPuncte))
      return std::nullopt;
  }
  if (!c.gata()) return std::nullopt;
  return dinCampuri(f);
}

// The wall-clock fields of `t` in its own zone.
struct Perete {
  year_month_day zi;
  hh_mm_ss<nanoseconds> ora{nanoseconds(0)};
};

Perete perete(const Timp& t) {
  // Adding the offset gives the wall clock in the time's own zone; floor to days keeps times
  // before 1970 on the right date.
  auto local = t.clipa + seconds(t.decalaj);
  auto zile = floor<days>(local);
  return Perete{year_month_day(zile), hh_mm_ss<nanoseconds>(local - zile)};
}

std::string fractieText(int64_t nano) {
  if (nano == 0) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(nano));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  return s;
}

std::string dataOraText(const Timp& t, char separator) {
  Perete p = perete(t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u%c%02d:%02d:%02d", static_cast<int>(p.zi.year()),
                static_cast<unsigned>(p.zi.month()), static_cast<unsigned>(p.zi.day()), separator,
                static_cast<int>(p.ora.hours().count()), static_cast<int>(p.ora.minutes().count()),
                static_cast<int>(p.ora.seconds().count()));
  return buf + fractieText(p.ora.subseconds().count());
}

}  // namespace

Timp Timp::Acum() {
  Timp t;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // monoton is measured from inceputProces, so it counts from program load and means nothing in
  // another run.
  t.clipa = sys_time<nanoseconds>(seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec));
  zonaLocala(t.clipa, t.decalaj, t.zona);
  t.monoton = duration_cast<nanoseconds>(steady_clock::now() - inceputProces);
  return t;
}

std::string textTimp(const Timp& t) {
  std::string decalaj = textDecalaj(t.decalaj, FormaDecalaj::Compacta);
  std::string s = dataOraText(t, ' ') + " " + decalaj + " " + (t.zona.empty() ? decalaj : t.zona);
  if (t.monoton) {
    int64_t n = t.monoton->count();
    char buf[48];
    // Sign, whole seconds and nine fractional digits: 5123456789 ns gives " m=+5.123456789".
    std::snprintf(buf, sizeof buf, " m=%c%lld.%09lld", n < 0 ? '-' : '+',
                  static_cast<long long>(std::llabs(n) / 1000000000),
                  static_cast<long long>(std::llabs(n) % 1000000000));
    s += buf;
  }
  return s;
}

Rezultat<Timp> citesteTimp(std::string_view text) {
  std::string_view s = text;
  // Everything from "m=" on is dropped before parsing, so a time read back never has a monotonic
  // reading.
  if (size_t m = s.find("m="); m != std::string_view::npos) s = s.substr(0, m);
  s = taieSpatii(s);
  if (auto t = formaPrincipala(s)) return *t;
  // The 'Z' is removed only for the alternative forms, so "2025-03-14T10:22:33Z" reads as
  // FaraDecalaj with the 'T' separator, that is as UTC.
  if (!s.empty() && s.back() == 'Z') s.remove_suffix(1);
  // Each alternative must reach the end of the text, so a date followed by anything it does not
  // expect falls through to the next form or to the error.
  static constexpr struct {
    Forma forma;
    char separator;
  } alternative[] = {
      {Forma::CuDecalaj, ' '},   {Forma::CuDecalaj, 'T'}, {Forma::FaraDecalaj, ' '},
      {Forma::FaraDecalaj, 'T'}, {Forma::OraMinut, ' '},  {Forma::OraMinut, 'T'},
      {Forma::DoarData, ' '},
  };
  for (const auto& a : alternative)
    if (auto t = formaAlternativa(s, a.forma, a.separator)) return *t;
  return Eroare{"timp într-o formă necunoscută: \"" + reparaUtf8(text) + "\""};
}

std::string rfc3339(const Timp& t) {
  // Offset zero is always written as "Z", whatever the zone name, so a named zone at +0000 and UTC
  // look the same on the page.
  return dataOraText(t, 'T') +
         (t.decalaj == 0 ? std::string("Z") : textDecalaj(t.decalaj, FormaDecalaj::CuDouaPuncte));
}
