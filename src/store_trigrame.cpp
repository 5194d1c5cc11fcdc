// The trigram index under the fragment search: an FTS5 table that only narrows the candidates,
// kept in step with `fragmente` by triggers, and the MATCH expression built from a query.
//
// The triggers live in each connection's temp schema, never in the file: a build whose SQLite
// has no FTS5 would otherwise fail every insert into `fragmente` with "no such module". Such a
// build still reads and writes the file as before; what it writes without the triggers is
// brought into the index the next time this build opens the file.
#include <string_view>
#include <unordered_set>

#include "store_intern.h"

namespace store {

namespace {

// detail=none keeps the index about the size of the text; contentless_delete lets a trigger
// drop a fragment by its id alone, without the text it was indexed with.
const char* const tabel =
    "CREATE VIRTUAL TABLE IF NOT EXISTS fragmente_tri USING fts5(text, cale, content='', "
    "contentless_delete=1, tokenize='trigram', detail='none')";

const char* const declansatoare =
    "CREATE TEMP TRIGGER IF NOT EXISTS fragmente_tri_adauga AFTER INSERT ON fragmente BEGIN\n"
    "  INSERT INTO fragmente_tri(rowid,text,cale) VALUES(new.id,new.text,new.cale);\n"
    "END;\n"
    "CREATE TEMP TRIGGER IF NOT EXISTS fragmente_tri_sterge AFTER DELETE ON fragmente BEGIN\n"
    "  DELETE FROM fragmente_tri WHERE rowid=old.id;\n"
    "END;\n"
    "CREATE TEMP TRIGGER IF NOT EXISTS fragmente_tri_schimba AFTER UPDATE ON fragmente BEGIN\n"
    "  DELETE FROM fragmente_tri WHERE rowid=old.id;\n"
    "  INSERT INTO fragmente_tri(rowid,text,cale) VALUES(new.id,new.text,new.cale);\n"
    "END;";

// Fragment ids are never reused, so a build without the triggers can only have added fragments
// above the highest indexed id or removed indexed ones: the counts and the highest ids differ.
const char* const verificare =
    "SELECT (SELECT count(*) FROM fragmente) = (SELECT count(*) FROM fragmente_tri)\n"
    "   AND (SELECT COALESCE(max(id),0) FROM fragmente) =\n"
    "       COALESCE((SELECT rowid FROM fragmente_tri ORDER BY rowid DESC LIMIT 1),0)";

const char* const recuperare =
    "BEGIN IMMEDIATE;\n"
    "DELETE FROM fragmente_tri WHERE rowid NOT IN (SELECT id FROM fragmente);\n"
    "INSERT INTO fragmente_tri(rowid,text,cale)\n"
    "  SELECT id,text,cale FROM fragmente WHERE id NOT IN (SELECT rowid FROM fragmente_tri);\n"
    "COMMIT;";

// At most this many trigrams go into one expression; any subset still narrows correctly.
constexpr std::size_t kMaxTrigrame = 32;

bool inPas(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  bool da = false;
  if (sqlite3_prepare_v2(db, verificare, -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    da = sqlite3_column_int(st, 0) == 1;
  sqlite3_finalize(st);
  return da;
}

// The characters of `text` as SQLite's LIKE and the trigram tokenizer both read them: a byte
// from 0xC0 up takes every continuation byte after it, any other byte stands alone. Reading
// malformed text the same way keeps the index a superset of what LIKE finds.
std::vector<std::string_view> caractere(std::string_view text) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i + 1;
    if (static_cast<unsigned char>(text[i]) >= 0xC0) {
      while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
    }
    r.push_back(text.substr(i, j - i));
    i = j;
  }
  return r;
}

}  // namespace

bool pregatesteTrigrame(sqlite3* db) {
  if (!executaText(db, tabel).ok()) return false;
  if (!inPas(db)) {
    if (!executaText(db, recuperare).ok()) {
      (void)executaText(db, "ROLLBACK");
      return false;
    }
  }
  return legaTrigrame(db).ok();
}

Rezultat<void> legaTrigrame(sqlite3* db) {
  return executaText(db, declansatoare);
}

std::optional<std::string> filtruTrigrame(std::string_view cautare) {
  // LIKE reads its pattern as a C string: nothing after a NUL byte takes part.
  cautare = cautare.substr(0, cautare.find('\0'));
  const auto c = caractere(cautare);
  std::string expresie;
  std::unordered_set<std::string_view> vazute;
  std::size_t inceput = 0;  // first character of the current literal run
  for (std::size_t i = 0; i <= c.size() && vazute.size() < kMaxTrigrame; ++i) {
    if (i < c.size() && c[i] != "%" && c[i] != "_") continue;
    for (std::size_t k = inceput; k + 3 <= i && vazute.size() < kMaxTrigrame; ++k) {
      const std::string_view tri(c[k].data(), c[k + 2].data() + c[k + 2].size() - c[k].data());
      if (!vazute.insert(tri).second) continue;
      if (!expresie.empty()) expresie += " AND ";
      expresie += '"';
      for (char ch : tri) {
        if (ch == '"') expresie += '"';
        expresie += ch;
      }
      expresie += '"';
    }
    inceput = i + 1;
  }
  if (expresie.empty()) return std::nullopt;
  return expresie;
}

}  // namespace store
