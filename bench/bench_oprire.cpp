// How fast a running answer ends once the page asks to stop it: the time from the call
// OpresteRaspuns to the answer's closing event {"tip":"inchis"} as the shell receives it, through
// the real App (store in a temporary HOME, the fake model server on 127.0.0.1). Two places where
// an answer waits, 100 stops each:
//   flux     the model stream has sent some text and gone quiet (held open by the server);
//   comanda  a command of the assistant is running ("sleep 30", mode "auto", write access).
// Prints the median and the worst of each; the target is a median under 100 ms.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app.h"
#include "platforma/invelis.h"
#include "platforma/jurnal.h"
#include "util/mediu.h"
#include "util/server_model.h"

namespace {

using namespace std::chrono_literals;
using Ceas = std::chrono::steady_clock;
constexpr int kOpriri = 100;
constexpr auto kAsteptare = 30s;  // a stop that takes this long counts as failed

// The shell as the core sees it: notes when each conversation's channel saw its first event and
// its closing event.
class InvelisCronometru : public Invelis {
 public:
  void Emite(const std::string& nume, const std::string& date) override {
    const auto acum = Ceas::now();
    std::lock_guard l(mu_);
    auto& c = canale_[nume];
    ++c.evenimente;
    if (citesteJson(date).value("tip", "") == "inchis") c.inchis = acum;
    cv_.notify_all();
  }
  Rezultat<std::string> AlegeFisier(const std::string&) override { return std::string(""); }
  Rezultat<std::string> AlegeFolder(const std::string&) override { return std::string(""); }
  void DeschideURL(const std::string&) override {}
  [[noreturn]] void Fatal(const std::string& mesaj) override { iesireFatala(mesaj); }

  // Waits until the channel has had an event; false after kAsteptare.
  bool asteaptaPrimul(const std::string& canal) {
    std::unique_lock l(mu_);
    return cv_.wait_for(l, kAsteptare, [&] { return canale_[canal].evenimente > 0; });
  }
  // The moment the channel's closing event came; nullopt after kAsteptare.
  std::optional<Ceas::time_point> asteaptaInchis(const std::string& canal) {
    std::unique_lock l(mu_);
    if (!cv_.wait_for(l, kAsteptare, [&] { return canale_[canal].inchis.has_value(); }))
      return std::nullopt;
    return canale_[canal].inchis;
  }

 private:
  struct Canal {
    int evenimente = 0;
    std::optional<Ceas::time_point> inchis;
  };
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, Canal> canale_;
};

struct Mediu {
  AcasaTemporara acasa;
  ServerModel server;
  std::shared_ptr<InvelisCronometru> invelis = std::make_shared<InvelisCronometru>();
  App app;

  Mediu() {
    app.Pornire(invelis);
    apel("SalveazaSetari", Json::array({{{"server", server.adresa()}}}));
  }
  ~Mediu() { app.Oprire(); }

  Json apel(const std::string& op, const Json& args) {
    auto r = app.Apeleaza(op, args);
    if (r.fel != FelRaspuns::Ok) throw std::runtime_error(op + ": " + r.eroare);
    return r.rezultat;
  }

  // Starts an answer with `pregateste`, waits with `aPornit` until it waits where it should, then
  // stops it; the milliseconds from the call to the closing event.
  template <typename Pregateste, typename APornit>
  double oprire(Pregateste pregateste, APornit aPornit) {
    const std::string id = apel("ConversatieNoua", Json::array())["id"];
    pregateste(id);
    apel("Trimite", {id, "începe"});
    if (!aPornit(id)) throw std::runtime_error("răspunsul nu a pornit");
    const auto t0 = Ceas::now();
    if (apel("OpresteRaspuns", {id}) != true) throw std::runtime_error("nu rula nimic de oprit");
    auto t1 = invelis->asteaptaInchis("velkora:" + id);
    if (!t1) throw std::runtime_error("răspunsul nu s-a închis");
    return std::chrono::duration<double, std::milli>(*t1 - t0).count();
  }
};

struct Timpi {
  double median, maxim;
};

Timpi statistici(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.back()};
}

double masoaraFlux(Mediu& m) {
  return m.oprire(
      [&](const std::string&) {
        RaspunsModel r;
        r.bucati = {flux::rol(), flux::text("Era odată")};
        r.tineDeschis = true;
        m.server.adauga(r);
      },
      [&](const std::string& id) { return m.invelis->asteaptaPrimul("velkora:" + id); });
}

double masoaraComanda(Mediu& m) {
  // The command marks its start in a file, so the stop comes while it runs.
  const std::string semn = m.acasa / "pornit";
  return m.oprire(
      [&](const std::string& id) {
        std::filesystem::remove(semn);
        m.apel("SchimbaConversatie", {id, "", "", "auto", "scriere"});
        m.server.adauga(raspunsApeluri(
            {{"ruleaza", jsonText(Json{{"comanda", "touch " + semn + "; sleep 30"}}), ""}}));
      },
      [&](const std::string&) {
        const auto termen = Ceas::now() + kAsteptare;
        while (!std::filesystem::exists(semn)) {
          if (Ceas::now() > termen) return false;
          std::this_thread::sleep_for(1ms);
        }
        return true;
      });
}

}  // namespace

int main() {
  int opriri = kOpriri;
  if (const char* e = std::getenv("VELKORA_BENCH_OPRIRI")) opriri = std::max(1, std::atoi(e));
  int stare = 0;
  try {
    Mediu m;
    for (const auto& [nume, masoara] :
         {std::pair{"flux", &masoaraFlux}, std::pair{"comanda", &masoaraComanda}}) {
      std::vector<double> v;
      for (int i = 0; i < opriri; ++i) v.push_back(masoara(m));
      const Timpi t = statistici(v);
      const bool atinsa = t.median < 100;
      std::printf(
          "oprire %-8s %d opriri: mediana %.2f ms, maxim %.2f ms | țintă mediana < 100 ms: %s\n",
          nume, opriri, t.median, t.maxim, atinsa ? "atinsă" : "NEATINSĂ");
      if (!atinsa) stare = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_oprire: %s\n", e.what());
    return 1;
  }
  return stare;
}
