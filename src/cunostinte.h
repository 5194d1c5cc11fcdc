#pragma once
// Knowledge-base indexing: turns one source (a file or a folder) into text fragments of about
// 3000 bytes, cut along line ends, that the fragment search finds.
//
//   Indexator   runs indexing for the whole program; runs of one source wait for each other
//   taieText    cuts a text into fragments
//   kb          a byte count for people ("12 KB")
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

// The extensions that a folder walk keeps: lower case, with the leading dot.
extern const std::set<std::string, std::less<>> extensiiText;

// Limits of one run.
inline constexpr std::size_t kMaxFisiereFolder = 4000;      // files listed per folder source
inline constexpr int64_t kMaxOctetiFisierFolder = 2097152;  // a folder's file must be below this
inline constexpr std::size_t kMaxFragment = 3000;           // bytes before a fragment is closed
// A single-file source is read whole into memory; above this it ends "esuat" instead.
inline constexpr int64_t kMaxOctetiSursaFisier = 256LL * 1024 * 1024;

// True for a folder that a walk skips with everything below it (".git", "node_modules", ...,
// any name beginning with ".cache"). Case-sensitive.
bool dosarSarit(std::string_view nume);

// Cuts a text into fragments along line ends: a fragment is closed before a line that would take
// it past 3000 bytes, and each line keeps a trailing "\n". A blank text gives no fragment.
std::vector<std::string> taieText(std::string_view text);

// "N B" below 1024, "N KB" below 1048576, "N MB" above; N rounded down.
std::string kb(int64_t octeti);

// How far a run has come: listed files handled out of all listed, fragments inserted and bytes
// of text read so far.
struct ProgresIndexare {
  std::string id;
  int64_t fisiereGata = 0, fisiereTotal = 0, fragmente = 0, octeti = 0;
};
// Told of a run's progress on the run's own thread, at most once per `kIntervalProgres` while it
// goes and once at its end, with the final counts.
using Progres = std::function<void(const ProgresIndexare&)>;
inline constexpr int64_t kIntervalProgresMs = 100;

// Indexes sources into the store. One instance serves every indexing task of the program; it may
// be called from any number of threads at once. Two runs of the same source never overlap: a run
// waits until the earlier run of that source has ended, so the later one wins and fragments are
// never mixed. Runs of different sources proceed side by side.
class Indexator {
 public:
  // Moments of a run that an observer sees, on the run's own thread.
  enum class Etapa {
    Asteapta,  // an earlier run of the same source is still going; this one waits for it
    Incepe,    // the status "indexare" is written and the old fragments are deleted
    Fisier,    // one listed file has been handled (its fragments, if any, are committed)
  };
  using Observator = std::function<void(Etapa, const Sursa&)>;

  // `observator` (may be empty) lets tests act at a known point of a run.
  explicit Indexator(std::shared_ptr<Store> store, Observator observator = {});

  // One indexing run. Moves the source's status to "indexare", then to "indexat" or "esuat",
  // and updates `sursa` in place with the outcome. The run writes only the fields it owns
  // (status, details, fragment count, bytes, time), so a rename, a new description or a switch
  // made meanwhile survives. A source deleted before or during the run leaves no fragments.
  // The fragments are inserted in groups (GrupFragmente); `progres` (may be empty) follows the run.
  void Indexeaza(Sursa& sursa, const Progres& progres = {});

 private:
  void ruleaza(Sursa& sursa, const Progres& progres);

  std::shared_ptr<Store> store_;
  Observator observator_;
  std::mutex mutex_;
  std::condition_variable liber_;
  std::set<std::string, std::less<>> inLucru_;  // ids of sources being indexed now
};
