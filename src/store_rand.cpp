// Turning stored column values back into record fields.
#include <charconv>
#include <cmath>

#include "store_intern.h"

namespace store {

// Keeps only the first error of a row: later calls return at once, so the message names the
// earliest bad column.
void Rand::greseste(int col, const std::string& ce) {
  if (!eroare_.empty()) return;
  const char* nume = sqlite3_column_name(st_, col);
  eroare_ = std::string("coloana „") + (nume != nullptr ? nume : "?") + "”: " + ce;
}

namespace {

// An empty string stands for a NULL pointer; the length comes from sqlite3_column_bytes, so NUL
// bytes inside the text are kept.
std::string textColoana(sqlite3_stmt* st, int col) {
  const unsigned char* v = sqlite3_column_text(st, col);
  if (v == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(v), sqlite3_column_bytes(st, col));
}

}  // namespace

std::string Rand::text() {
  int col = col_++;
  if (sqlite3_column_type(st_, col) == SQLITE_NULL) {
    greseste(col, "valoare NULL în loc de text");
    return "";
  }
  return textColoana(st_, col);
}

int64_t Rand::intreg() {
  int col = col_++;
  switch (sqlite3_column_type(st_, col)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(st_, col);
    case SQLITE_NULL:
      greseste(col, "valoare NULL în loc de număr");
      return 0;
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(st_, col);
      // A float is taken only when it is whole and within int64 range: 3.0 gives 3, while 3.5
      // breaks out to the error below.
      if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
      break;
    }
    default: {
      std::string t = textColoana(st_, col);
      std::string_view v = t;
      // from_chars rejects a leading '+', so it is stripped first; "+42" gives 42, while "42x" or
      // "" fail because the whole text must be consumed.
      if (!v.empty() && v[0] == '+') v.remove_prefix(1);
      int64_t n = 0;
      auto [capat, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec == std::errc() && capat == v.data() + v.size() && !v.empty()) return n;
      break;
    }
  }
  greseste(col, "\"" + reparaUtf8(textColoana(st_, col)) + "\" nu este un număr întreg");
  return 0;
}

bool Rand::boolean() {
  int col = col_++;
  if (sqlite3_column_type(st_, col) == SQLITE_INTEGER) {
    int64_t v = sqlite3_column_int64(st_, col);
    // Only the integers 0 and 1 are accepted; 2, a float or the text "1" all become errors.
    if (v == 0 || v == 1) return v == 1;
  }
  std::string t = sqlite3_column_type(st_, col) == SQLITE_NULL
                      ? std::string("NULL")
                      : "\"" + reparaUtf8(textColoana(st_, col)) + "\"";
  greseste(col, "valoarea " + t + " nu este 0 sau 1");
  return false;
}

std::optional<Timp> Rand::timpOptional() {
  // Looks at the column without advancing; a non-NULL column is left in place for timp(), which
  // advances past it itself.
  int col = col_;
  if (sqlite3_column_type(st_, col) == SQLITE_NULL) {
    ++col_;
    return std::nullopt;
  }
  return timp();
}

Timp Rand::timp() {
  int col = col_++;
  if (sqlite3_column_type(st_, col) == SQLITE_NULL) {
    greseste(col, "valoare NULL în loc de timp");
    return {};
  }
  auto t = citesteTimp(textColoana(st_, col));
  if (!t.ok()) {
    greseste(col, t.eroare());
    return {};
  }
  return *t;
}

}  // namespace store
