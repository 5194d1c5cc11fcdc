#pragma once
// Helpers shared by the indexing tests: a fresh store in a temporary folder, a folder tree to
// index beside it, and the stored fragments read back with raw SQL in insertion order.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cunostinte.h"
#include "store.h"
#include "util/fisier.h"
#include "util/temp.h"

struct FragmentStocat {
  std::string cale, text;
  bool operator==(const FragmentStocat&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const FragmentStocat& f) {
  return o << "{" << f.cale << ", " << f.text.size() << " B}";
}

class IndexareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = DeschideStoreLa(db);
    ASSERT_TRUE(d.store != nullptr);
    ASSERT_TRUE(d.eroare.ok()) << d.eroare.eroare();
    store = d.store;
    std::filesystem::create_directories(arbore);
  }

  // Writes `continut` to `cale` (relative to the tree unless absolute), creating its folders.
  void scrie(const std::string& cale, const std::string& continut) {
    const std::filesystem::path p =
        std::filesystem::path(cale).is_absolute() ? std::filesystem::path(cale) : arbore / cale;
    scrieTot(p, continut);
  }

  // A new source as the bridge adds it ("nou", active, no counts).
  Sursa adauga(const std::string& cale, const std::string& nume = "Note") {
    Sursa s;
    s.ID = uuidNou();
    s.Nume = nume;
    s.Tip = "folder";
    s.Cale = cale;
    s.Colectie = "Toate sursele";
    s.Descriere = "descriere";
    s.Stare = "nou";
    EXPECT_TRUE(store->AdaugaSursa(s).ok());
    return s;
  }

  // The stored row of a source; a record with an empty ID when it is gone.
  Sursa citeste(const std::string& id) {
    auto surse = store->Surse();
    EXPECT_TRUE(surse.ok()) << surse.eroare();
    if (surse.ok()) {
      for (const auto& s : *surse) {
        if (s.ID == id) return s;
      }
    }
    return {};
  }

  // One indexing run on a copy of the stored row, as the bridge starts it; the row afterwards.
  Sursa indexeaza(const std::string& id) {
    Sursa copie = citeste(id);
    Indexator(store).Indexeaza(copie);
    return citeste(id);
  }

  std::vector<FragmentStocat> fragmente(const std::string& sursaId) {
    std::vector<FragmentStocat> r;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(h, "SELECT cale,text FROM fragmente WHERE sursa_id=? ORDER BY id", -1,
                             &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, sursaId.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
          const auto* text = static_cast<const char*>(sqlite3_column_blob(st, 1));
          r.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                       text == nullptr ? std::string()
                                       : std::string(text, static_cast<std::size_t>(
                                                               sqlite3_column_bytes(st, 1)))});
        }
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return r;
  }

  std::vector<std::string> cai(const std::string& sursaId) {
    std::vector<std::string> r;
    for (const auto& f : fragmente(sursaId)) r.push_back(f.cale);
    return r;
  }

  DosarTemporar dosar;
  const std::string db = dosar / "velkora.db";
  const std::filesystem::path arbore = dosar.cale() / "kb";
  std::shared_ptr<Store> store;
};
