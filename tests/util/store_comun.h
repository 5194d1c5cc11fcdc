#pragma once
// Helpers shared by the store's tests: a fresh store in a temporary folder and raw SQL on the
// same file, for setting up rows the store itself would never write.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "store.h"
#include "util/temp.h"

// Runs `sql` on its own connection to `cale`; the error text, empty on success.
inline std::string sqlBrut(const std::string& cale, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string eroare;
  if (sqlite3_open(cale.c_str(), &db) != SQLITE_OK) {
    eroare = sqlite3_errmsg(db);
  } else {
    sqlite3_busy_timeout(db, 5000);
    char* mesaj = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &mesaj) != SQLITE_OK)
      eroare = mesaj != nullptr ? mesaj : "eroare";
    sqlite3_free(mesaj);
  }
  sqlite3_close(db);
  return eroare;
}

// One text value from `sql` run on `cale` ("" when there is no row).
inline std::string valoareBruta(const std::string& cale, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string v;
  if (sqlite3_open(cale.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) != nullptr)
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return v;
}

// A store on a new file in a temporary folder.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = DeschideStoreLa(cale);
    ASSERT_TRUE(d.store != nullptr);
    ASSERT_TRUE(d.eroare.ok()) << d.eroare.eroare();
    s = d.store;
  }

  DosarTemporar dosar;
  const std::string cale = dosar / "velkora.db";
  std::shared_ptr<Store> s;
};
