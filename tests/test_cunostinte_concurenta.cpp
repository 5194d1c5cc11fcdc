// Indexing runs that meet other writers of the same source: the page's edits, a second run of
// the same source, a deletion, and runs of other sources side by side.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "util/cunostinte_comun.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Etapa = Indexator::Etapa;
using IndexareConcurenta = IndexareTest;

// A flag that one thread raises and another waits for (bounded, so a fault fails the test
// instead of hanging it).
class Semnal {
 public:
  void ridica() {
    {
      std::lock_guard l(m_);
      sus_ = true;
    }
    cv_.notify_all();
  }
  bool asteapta() {
    std::unique_lock l(m_);
    return cv_.wait_for(l, 120s, [&] { return sus_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool sus_ = false;
};

// As the bridge changes a source: read the list, change the record, write the whole row back.
void editeazaCaPagina(Store& store, const std::string& id, void (*schimba)(Sursa&)) {
  auto surse = store.Surse();
  ASSERT_TRUE(surse.ok());
  for (auto& s : *surse) {
    if (s.ID == id) {
      schimba(s);
      ASSERT_TRUE(store.ActualizeazaSursa(s).ok());
    }
  }
}

TEST_F(IndexareConcurenta, EditarileDinTimpulRulariiRaman) {
  struct Caz {
    const char* nume;
    void (*schimba)(Sursa&);
    void (*verifica)(const Sursa&);
  } cazuri[] = {
      {"nume", [](Sursa& s) { s.Nume = "Redenumită"; },
       [](const Sursa& s) { EXPECT_EQ(s.Nume, "Redenumită"); }},
      {"descriere", [](Sursa& s) { s.Descriere = "scrisă în timpul indexării"; },
       [](const Sursa& s) { EXPECT_EQ(s.Descriere, "scrisă în timpul indexării"); }},
      {"comutator", [](Sursa& s) { s.Activa = false; },
       [](const Sursa& s) { EXPECT_FALSE(s.Activa); }},
  };
  scrie("a.txt", "a\n");
  scrie("b.txt", "b\n");
  scrie("c.txt", "c\n");
  for (const auto& c : cazuri) {
    const Sursa s = adauga(arbore.string());
    std::string stareInTimpulRularii;
    Indexator ix(store, [&](Etapa e, const Sursa& x) {
      if (e == Etapa::Fisier && x.ID == s.ID && stareInTimpulRularii.empty()) {
        stareInTimpulRularii = citeste(s.ID).Stare;
        editeazaCaPagina(*store, s.ID, c.schimba);
      }
    });
    Sursa copie = s;
    ix.Indexeaza(copie);
    const Sursa dupa = citeste(s.ID);
    EXPECT_EQ(stareInTimpulRularii, "indexare") << c.nume;
    c.verifica(dupa);
    EXPECT_EQ(dupa.Stare, "indexat") << c.nume;
    EXPECT_EQ(dupa.Detalii, "3 fișiere") << c.nume;
    EXPECT_EQ(dupa.Fragmente, 3) << c.nume;
  }
}

TEST_F(IndexareConcurenta, EditareaCititaInRulareScrisaDupaEaPastreazaRezultatulRularii) {
  scrie("a.txt", "a\n");
  const Sursa s = adauga(arbore.string());
  Sursa citita;  // as the page's edit read it, while the run was going
  Indexator ix(store, [&](Etapa e, const Sursa& x) {
    if (e == Etapa::Fisier && x.ID == s.ID) citita = citeste(s.ID);
  });
  Sursa copie = s;
  ix.Indexeaza(copie);
  ASSERT_EQ(citita.Stare, "indexare");
  citita.Descriere = "târzie";
  citita.Activa = false;
  ASSERT_TRUE(store->ActualizeazaDateSursa(citita).ok());
  const Sursa dupa = citeste(s.ID);
  EXPECT_EQ(dupa.Descriere, "târzie");
  EXPECT_FALSE(dupa.Activa);
  EXPECT_EQ(dupa.Stare, "indexat");
  EXPECT_EQ(dupa.Fragmente, 1);
  EXPECT_EQ(dupa.Detalii, "1 fișier");
}

TEST_F(IndexareConcurenta, ADouaRulareAsteaptaPrimaIarRezultatulEiRamane) {
  scrie("a.txt", "a\n");
  scrie("b.txt", "b\n");
  const Sursa s = adauga(arbore.string());
  Semnal aDouaAsteapta;
  std::mutex m;
  std::vector<std::string> jurnal;  // what happened, in order
  int rulari = 0;
  std::thread aDoua;
  Indexator* ix = nullptr;
  Indexator indexator(store, [&](Etapa e, const Sursa&) {
    std::unique_lock l(m);
    if (e == Etapa::Asteapta) {
      jurnal.push_back("a doua asteapta");
      l.unlock();
      aDouaAsteapta.ridica();
      return;
    }
    if (e == Etapa::Incepe) {
      jurnal.push_back("incepe " + std::to_string(++rulari));
      return;
    }
    if (rulari == 1 && !aDoua.joinable()) {
      // Mid-way through the first run: ask for a second one and change the tree under both.
      aDoua = std::thread([&, copie = s]() mutable { ix->Indexeaza(copie); });
      l.unlock();
      ASSERT_TRUE(aDouaAsteapta.asteapta());
      fs::remove(arbore / "b.txt");
      scrie("c.txt", "c\n");
    }
  });
  ix = &indexator;
  Sursa copie = s;
  indexator.Indexeaza(copie);
  {
    std::lock_guard l(m);
    jurnal.push_back("prima s-a terminat");
  }
  ASSERT_TRUE(aDoua.joinable());
  aDoua.join();
  EXPECT_EQ(jurnal, (std::vector<std::string>{"incepe 1", "a doua asteapta", "prima s-a terminat",
                                              "incepe 2"}));
  // Only the second run's fragments, each once.
  EXPECT_EQ(fragmente(s.ID), (std::vector<FragmentStocat>{{"a.txt", "a\n\n"}, {"c.txt", "c\n\n"}}));
  const Sursa dupa = citeste(s.ID);
  EXPECT_EQ(dupa.Fragmente, 2);
  EXPECT_EQ(dupa.Detalii, "2 fișiere");
  EXPECT_EQ(dupa.Stare, "indexat");
}

TEST_F(IndexareConcurenta, SursaStearsaInainteSauInTimpulRulariiNuPastreazaFragmente) {
  for (int i = 0; i < 5; ++i) scrie("f" + std::to_string(i) + ".txt", "text\n");
  const Sursa sterge = adauga(arbore.string());
  Indexator ix(store, [&](Etapa e, const Sursa& x) {
    if (e == Etapa::Fisier && citeste(x.ID).ID == x.ID) {
      ASSERT_TRUE(store->StergeSursa(x.ID).ok());
    }
  });
  Sursa copie = sterge;
  ix.Indexeaza(copie);
  EXPECT_TRUE(fragmente(sterge.ID).empty());
  EXPECT_EQ(citeste(sterge.ID).ID, "");

  // Deleted before its turn: the run does nothing and creates no row.
  Sursa plecata = adauga(arbore.string());
  ASSERT_TRUE(store->StergeSursa(plecata.ID).ok());
  Indexator(store).Indexeaza(plecata);
  EXPECT_TRUE(fragmente(plecata.ID).empty());
  EXPECT_EQ(citeste(plecata.ID).ID, "");
  EXPECT_EQ(store->NrFragmente(), 0);
}

TEST_F(IndexareConcurenta, RulariDeSurseDiferiteMergInParalel) {
  scrie("unu/a.txt", "a\n");
  scrie("doi/b.txt", "b\n");
  const Sursa unu = adauga((arbore / "unu").string(), "Unu");
  const Sursa doi = adauga((arbore / "doi").string(), "Doi");
  // The first run holds its first file until the second run has finished: if runs of different
  // sources waited for each other, this would never end.
  Semnal doiGata;
  bool asteptat = false;
  Indexator ix(store, [&](Etapa e, const Sursa& x) {
    if (e == Etapa::Fisier && x.ID == unu.ID) asteptat = doiGata.asteapta();
  });
  std::thread t([&, copie = unu]() mutable { ix.Indexeaza(copie); });
  Sursa c2 = doi;
  ix.Indexeaza(c2);
  doiGata.ridica();
  t.join();
  EXPECT_TRUE(asteptat);
  EXPECT_EQ(cai(unu.ID), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(cai(doi.ID), std::vector<std::string>{"b.txt"});
}

}  // namespace
