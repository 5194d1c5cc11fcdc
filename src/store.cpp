// Opening the store, its connections and schema, the settings, and closing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platforma/cale.h"
#include "store_intern.h"

namespace store {

// Maps each statement to its SQL text; Conexiune uses the enum's value as the index of its
// statement cache, so each case prepares at most once per connection. Numar_ only counts the
// entries and falls through to the final return.
const char* textSql(Sql s) {
  switch (s) {
    case Sql::SetareCiteste:
      return "SELECT valoare FROM setari WHERE cheie=?";
    case Sql::SetareScrie:
      // An upsert: writing a key that already exists replaces its value, where `excluded` is the
      // row that was offered, so SetSetare never fails on a duplicate key.
      return "INSERT INTO setari(cheie,valoare) VALUES(?,?)\n\t                     ON "
             "CONFLICT(cheie) DO UPDATE SET valoare=excluded.valoare";
    case Sql::SetariToate:
      return "SELECT cheie,valoare FROM setari";
    case Sql::ConvCreeaza:
      return "INSERT INTO conversatii(id,titlu,model,mod,acces,gandire,creata,atinsa)\n\t         "
             "            VALUES(?,?,?,?,?,?,?,?)";
    case Sql::ConvLista:
      // The ninth column counts the conversation's messages and is read by Conversatii into
      // NrMesaje; the most recently touched conversation comes first.
      return "SELECT c.id,c.titlu,c.model,c.mod,c.acces,c.gandire,c.creata,c.atinsa,\n\t  (SELECT "
             "COUNT(*) FROM mesaje m WHERE m.conv_id=c.id)\n\t  FROM conversatii c ORDER BY "
             "c.atinsa DESC";
    case Sql::ConvUna:
      return "SELECT id,titlu,model,mod,acces,gandire,creata,atinsa\n\t                      FROM "
             "conversatii WHERE id=?";
    case Sql::ConvActualizeaza:
      return "UPDATE conversatii SET titlu=?,model=?,mod=?,acces=?,gandire=?,atinsa=?\n\t        "
             "             WHERE id=?";
    case Sql::MesajeSterge:
      return "DELETE FROM mesaje WHERE conv_id=?";
    case Sql::ConvSterge:
      return "DELETE FROM conversatii WHERE id=?";
    case Sql::MesajAdauga:
      return "INSERT INTO mesaje(id,conv_id,rol,text,unelte,creat) VALUES(?,?,?,?,?,?)";
    case Sql::ConvAtinge:
      return "UPDATE conversatii SET atinsa=? WHERE id=?";
    case Sql::MesajeLista:
      // COALESCE turns a NULL tool trace into empty text, so a message without tools reads back
      // with an empty Unelte.
      return "SELECT id,conv_id,rol,text,COALESCE(unelte,''),creat\n\t                      FROM "
             "mesaje WHERE conv_id=? ORDER BY creat";
    case Sql::SursaAdauga:
      return "INSERT INTO surse(id,nume,tip,cale,colectie,descriere,activa,stare,\n\t             "
             "        detalii,fragmente,octeti,indexata) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)";
    case Sql::SurseLista:
      // COALESCE makes a NULL description read as empty text rather than as a bad value in Rand.
      return "SELECT id,nume,tip,cale,colectie,COALESCE(descriere,''),activa,stare,\n\t          "
             "            detalii,fragmente,octeti,indexata FROM surse ORDER BY nume";
    case Sql::SursaActualizeaza:
      return "UPDATE surse SET nume=?,colectie=?,descriere=?,activa=?,stare=?,\n\t                "
             "     detalii=?,fragmente=?,octeti=?,indexata=? WHERE id=?";
    case Sql::FragmenteSterge:
      return "DELETE FROM fragmente WHERE sursa_id=?";
    case Sql::SursaSterge:
      return "DELETE FROM surse WHERE id=?";
    case Sql::FragmentAdauga:
      return "INSERT INTO fragmente(sursa_id,cale,text) VALUES(?,?,?)";
    case Sql::FragmenteCauta:
      // The pattern is bound twice, so a fragment matches on its text or on its path; only active
      // sources take part, and the third parameter caps the rows.
      return "SELECT su.nume, COALESCE(su.descriere,''), su.cale, f.cale, f.text\n\t  FROM "
             "fragmente f JOIN surse su ON su.id=f.sursa_id\n\t  WHERE su.activa=1 AND (f.text "
             "LIKE ? OR f.cale LIKE ?) LIMIT ?";
    case Sql::FragmenteNumar:
      return "SELECT COUNT(*) FROM fragmente";
    case Sql::FragmenteCautaTrigrame:
      // The same condition as the scan above, on the candidates that the index gives.
      return "SELECT su.nume, COALESCE(su.descriere,''), su.cale, f.cale, f.text\n\t  FROM "
             "fragmente_tri CROSS JOIN fragmente f ON f.id=fragmente_tri.rowid\n\t  JOIN surse su "
             "ON su.id=f.sursa_id\n\t  WHERE fragmente_tri MATCH ? AND su.activa=1 AND (f.text "
             "LIKE ? OR f.cale LIKE ?) LIMIT ?";
    case Sql::ServerMcpAdauga:
      return "INSERT INTO servere_mcp(id,nume,tip,tinta,activ,creat) VALUES(?,?,?,?,?,?)";
    case Sql::ServereMcpLista:
      return "SELECT id,nume,tip,tinta,activ,creat FROM servere_mcp ORDER BY nume";
    case Sql::ServerMcpComuta:
      return "UPDATE servere_mcp SET activ=? WHERE id=?";
    case Sql::ServerMcpSterge:
      return "DELETE FROM servere_mcp WHERE id=?";
    case Sql::Numar_:
      break;
  }
  return "";
}

// sqlite3_exec runs every statement in the text in turn, which is how the whole schema script runs
// in one call. SQLite allocates the message, so it is freed with sqlite3_free; when none is given,
// the connection's last error is used.
Rezultat<void> executaText(sqlite3* db, const char* sql) {
  char* mesaj = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &mesaj) == SQLITE_OK) return {};
  std::string e = mesaj != nullptr ? mesaj : sqlite3_errmsg(db);
  sqlite3_free(mesaj);
  return Eroare{e};
}

namespace {

const char* const schema =
    "\nCREATE TABLE IF NOT EXISTS conversatii (\n"
    "  id TEXT PRIMARY KEY, titlu TEXT, model TEXT, mod TEXT, acces TEXT,\n"
    "  gandire INTEGER DEFAULT 1, creata DATETIME, atinsa DATETIME);\n"
    "CREATE TABLE IF NOT EXISTS mesaje (\n"
    "  id TEXT PRIMARY KEY, conv_id TEXT, rol TEXT, text TEXT, unelte TEXT, creat DATETIME,\n"
    "  FOREIGN KEY(conv_id) REFERENCES conversatii(id) ON DELETE CASCADE);\n"
    "CREATE INDEX IF NOT EXISTS idx_mesaje_conv ON mesaje(conv_id, creat);\n"
    "CREATE TABLE IF NOT EXISTS surse (\n"
    "  id TEXT PRIMARY KEY, nume TEXT, tip TEXT, cale TEXT, colectie TEXT,\n"
    "  descriere TEXT DEFAULT '', activa INTEGER, stare TEXT, detalii TEXT,\n"
    "  fragmente INTEGER, octeti INTEGER, indexata DATETIME);\n"
    "CREATE TABLE IF NOT EXISTS fragmente (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT, sursa_id TEXT, cale TEXT, text TEXT,\n"
    "  FOREIGN KEY(sursa_id) REFERENCES surse(id) ON DELETE CASCADE);\n"
    "CREATE INDEX IF NOT EXISTS idx_frag_sursa ON fragmente(sursa_id);\n"
    "CREATE TABLE IF NOT EXISTS setari (cheie TEXT PRIMARY KEY, valoare TEXT);";

// Run on every creeaza with their errors ignored: on a file that already has the column, the ALTER
// fails and nothing changes, while an older file gains the column with its default filled in.
const char* const migrari[] = {
    "ALTER TABLE conversatii ADD COLUMN gandire INTEGER DEFAULT 1",
    "ALTER TABLE surse ADD COLUMN descriere TEXT DEFAULT ''",
    "CREATE TABLE IF NOT EXISTS servere_mcp (\n"
    "  id TEXT PRIMARY KEY, nume TEXT NOT NULL UNIQUE, tip TEXT NOT NULL, tinta TEXT NOT NULL,\n"
    "  activ INTEGER NOT NULL DEFAULT 1, creat DATETIME)",
};

// mkdir -p with bits 0755 (less the umask); failures are left for the caller to meet later.
void creeazaDosare(const std::string& cale) {
  // Starting at 1 skips the root of an absolute path, and i == size covers the last component. For
  // "/a/b" it tries "/a" and then "/a/b".
  for (size_t i = 1; i <= cale.size(); ++i) {
    if (i == cale.size() || cale[i] == '/') {
      std::string parte = cale.substr(0, i);
      if (::mkdir(parte.c_str(), 0755) != 0 && errno != EEXIST) {
        // A missing parent is created on a later step; anything else ends the attempt.
        if (errno != ENOENT) return;
      }
    }
  }
}

// Conversations are private: the database is created readable by its owner only (0600), and
// SQLite gives its -wal and -shm files the database file's mode. Files left wider by an older
// version are narrowed. Failures are left for SQLite to report when it opens the file.
void doarProprietarul(const std::string& cale) {
  // Creating the file with 0600 before SQLite opens it means the umask can only narrow that mode.
  // An existing file keeps its mode here, and the loop below narrows it.
  const int fd = ::open(cale.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd >= 0) ::close(fd);
  for (const char* sufix : {"", "-wal", "-shm"}) {
    const std::string fisier = cale + sufix;
    struct stat info {};
    // `& 077` tests the group and other bits, and `& 0700` keeps only the owner's: 0644 becomes
    // 0600. A missing or non-regular path is skipped.
    if (::stat(fisier.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
      (void)::chmod(fisier.c_str(), info.st_mode & 0700);
  }
}

}  // namespace

Rezultat<std::unique_ptr<Conexiune>> Conexiune::deschide(const std::string& cale) {
  sqlite3* db = nullptr;
  // NOMUTEX drops SQLite's per-connection locking, which holds only because the pool hands each
  // connection to one thread at a time.
  int rc = sqlite3_open_v2(
      cale.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still allocate a handle, which must be closed; when there is none, the
    // code's text is used. sqlite3_close accepts a null handle.
    std::string e = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return Eroare{e};
  }
  std::unique_ptr<Conexiune> c(new Conexiune(db));
  // The order matters: the busy wait must already apply while switching the journal.
  for (const char* pragma : {"PRAGMA busy_timeout = 5000", "PRAGMA journal_mode = WAL"}) {
    auto r = executaText(db, pragma);
    if (!r.ok()) return Eroare{r.eroare()};
  }
  return c;
}

Conexiune::~Conexiune() {
  (void)inchide();
}

Rezultat<sqlite3_stmt*> Conexiune::instructiune(Sql s) {
  // A reference into the cache, so a successful prepare stores the statement for the next call.
  // After a failure the slot is set back to null, so the next call tries again.
  sqlite3_stmt*& st = cache_[static_cast<size_t>(s)];
  if (st == nullptr) {
    if (sqlite3_prepare_v3(db_, textSql(s), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK) {
      std::string e = sqlite3_errmsg(db_);
      sqlite3_finalize(st);
      st = nullptr;
      return Eroare{e};
    }
  }
  return st;
}

// Safe to call twice: the second call finds db_ null and succeeds. The statements are finalized
// first, because sqlite3_close refuses a handle that still has any.
Rezultat<void> Conexiune::inchide() {
  if (db_ == nullptr) return {};
  for (sqlite3_stmt*& st : cache_) {
    sqlite3_finalize(st);
    st = nullptr;
  }
  Rezultat<void> r;
  if (sqlite3_close(db_) != SQLITE_OK) r = Eroare{sqlite3_errmsg(db_)};
  db_ = nullptr;
  return r;
}

}  // namespace store

using store::Conexiune;
using store::Sql;

// Members are destroyed after this body, so the connection is back in the free list before the
// shared gate is released, and Pool::inchide, which waits for that gate, finds it there.
Store::Pool::Imprumut::~Imprumut() {
  if (c_ != nullptr) pool_->inapoi(std::move(c_));
}

void Store::Pool::inapoi(std::unique_ptr<Conexiune> c) {
  std::lock_guard<std::mutex> l(mutexLibere);
  libere.push_back(std::move(c));
}

// The Pas resets and unbinds the cached statement when it goes away, so the next borrower can
// reuse it.
Rezultat<store::Pas> Store::Pool::Imprumut::pregateste(Sql s) {
  auto st = c_->instructiune(s);
  if (!st.ok()) return Eroare{st.eroare()};
  return store::Pas(c_->db(), *st);
}

Rezultat<Store::Pool::Imprumut> Store::Pool::ia() {
  // This first check lets a caller fail without queueing behind a close that holds or waits for
  // the gate. The second check catches a close that finished between the first check and taking
  // the gate.
  if (inchisa.load(std::memory_order_acquire)) return Eroare{store::textInchisa};
  std::shared_lock<std::shared_mutex> l(poarta);
  if (inchisa.load(std::memory_order_acquire)) return Eroare{store::textInchisa};
  auto c = conexiune();
  if (!c.ok()) return Eroare{c.eroare()};
  return Imprumut(this, std::move(l), std::move(*c));
}

// Reuses the most recently returned connection, or else opens a new one. A new connection whose
// triggers fail to bind is closed when `c` goes out of scope.
Rezultat<std::unique_ptr<Conexiune>> Store::Pool::conexiune() {
  std::unique_ptr<Conexiune> c;
  {
    std::lock_guard<std::mutex> lib(mutexLibere);
    if (!libere.empty()) {
      c = std::move(libere.back());
      libere.pop_back();
    }
  }
  if (c == nullptr) {
    auto noua = Conexiune::deschide(cale);
    if (!noua.ok()) return Eroare{noua.eroare()};
    c = std::move(*noua);
    // A connection without the triggers would leave the index behind on its writes.
    if (trigrame.load(std::memory_order_acquire)) {
      if (auto r = store::legaTrigrame(c->db()); !r.ok()) return Eroare{r.eroare()};
    }
  }
  return c;
}

// Returns the first close error but still closes every other connection. A second call finds the
// free list empty and succeeds.
Rezultat<void> Store::Pool::inchide() {
  // New callers fail at once; the exclusive gate then waits for those already running.
  inchisa.store(true, std::memory_order_release);
  std::unique_lock<std::shared_mutex> l(poarta);
  std::vector<std::unique_ptr<Conexiune>> toate;
  {
    std::lock_guard<std::mutex> lib(mutexLibere);
    toate.swap(libere);
  }
  Rezultat<void> r;
  for (auto& c : toate) {
    auto e = c->inchide();
    if (!e.ok() && r.ok()) r = e;
  }
  return r;
}

Store::Store(std::unique_ptr<Pool> pool) : pool_(std::move(pool)) {}

Store::~Store() {
  (void)pool_->inchide();
}

Rezultat<void> Store::Inchide() {
  return pool_->inchide();
}

// A schema failure is returned; the connection that ran it gets its triggers from
// pregatesteTrigrame. Storing the flag with release pairs with the acquire load in conexiune.
Rezultat<void> Store::creeaza() {
  auto c = pool_->ia();
  if (!c.ok()) return Eroare{c.eroare()};
  sqlite3* db = (*c)->db();
  if (auto r = store::executaText(db, store::schema); !r.ok()) return r;
  for (const char* m : store::migrari) (void)store::executaText(db, m);
  // Like the migrations above, a failure here is not an error: searches then scan.
  pool_->trigrame.store(store::pregatesteTrigrame(db), std::memory_order_release);
  return {};
}

// Any failure, a missing key or a NULL value all give `implicit`. The length comes from
// sqlite3_column_bytes, read after the text, so a value that contains NUL bytes comes back whole.
std::string Store::Setare(const std::string& cheie, const std::string& implicit) {
  auto c = pool_->ia();
  if (!c.ok()) return implicit;
  auto p = c->pregateste(Sql::SetareCiteste);
  if (!p.ok()) return implicit;
  p->leaga(1, cheie);
  if (p->pas() != SQLITE_ROW || sqlite3_column_type(p->st(), 0) == SQLITE_NULL) return implicit;
  const unsigned char* v = sqlite3_column_text(p->st(), 0);
  return std::string(reinterpret_cast<const char*>(v), sqlite3_column_bytes(p->st(), 0));
}

Rezultat<void> Store::SetSetare(const std::string& cheie, const std::string& valoare) {
  return pool_->executa(Sql::SetareScrie, cheie, valoare);
}

// A row with a bad value is skipped. A failing step ends the loop like the last row does, so on
// error the map may be partial or empty.
std::map<std::string, std::string> Store::ToateSetarile() {
  std::map<std::string, std::string> toate;
  auto c = pool_->ia();
  if (!c.ok()) return toate;
  auto p = c->pregateste(Sql::SetariToate);
  if (!p.ok()) return toate;
  while (p->pas() == SQLITE_ROW) {
    store::Rand r(p->st());
    std::string cheie, valoare;
    r.citeste(cheie, valoare);
    if (r.eroare().empty()) toate[cheie] = valoare;
  }
  return toate;
}

// With XDG_CONFIG_HOME=/x the result is "/x/velkora". Otherwise, with home /home/u, it is
// "/home/u/.config/velkora". With no home it is ".config/velkora", relative to the working
// directory.
std::string CaleDate() {
  std::string baza;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative $XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
  if (xdg != nullptr && xdg[0] == '/') {
    baza = xdg;
  } else {
    std::string h = dosarAcasa();
    baza = h.empty() ? ".config" : h + "/.config";
  }
  std::string cale = baza + "/velkora";
  store::creeazaDosare(cale);
  return cale;
}

DeschidereStore DeschideStore() {
  return DeschideStoreLa(CaleDate() + "/velkora.db");
}

DeschidereStore DeschideStoreLa(const std::string& cale) {
  // The static_assert checks the headers at build time; this checks the library linked at run
  // time, whose version number is major*1000000 + minor*1000 + patch.
  if (sqlite3_libversion_number() < store::versiuneMinima)
    return {nullptr, Eroare{std::string("SQLite ") + sqlite3_libversion() +
                            " este prea vechi: este necesară versiunea 3.46 sau una mai nouă"}};
  // Runs before SQLite opens the file, so the -wal and -shm files SQLite creates take the narrowed
  // mode.
  store::doarProprietarul(cale);
  // The store is returned even when creating the schema fails, together with that error, and the
  // caller decides what to do.
  std::shared_ptr<Store> s(new Store(std::make_unique<Store::Pool>(cale)));
  auto e = s->creeaza();
  return {std::move(s), std::move(e)};
}
