#pragma once
// The most recent events of a shell, kept for a stream that was away: each event gets the next
// id (1, 2, ...), and the oldest go when either limit is reached (whichever comes first).
//
//   InelEvenimente inel;                 // 10,000 events or 16 MiB of text
//   uint64_t id = inel.adauga(text);
//   for (const auto& e : inel.dupa(ultimulVazut)) scrie(e.text);
//
// Not thread-safe: the owner holds its own lock around every call.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct EvenimentPastrat {
  uint64_t id = 0;
  std::string text;
};

class InelEvenimente {
 public:
  static constexpr std::size_t maxEvenimente = 10000;
  static constexpr std::size_t maxOcteti = 16u << 20;

  explicit InelEvenimente(std::size_t maxEv = maxEvenimente, std::size_t maxOct = maxOcteti)
      : maxEvenimente_(maxEv), maxOcteti_(maxOct) {}

  // Keeps `text` as the newest event; its id. The oldest events go while a limit is exceeded
  // (an event larger than the byte limit on its own is still kept, alone).
  uint64_t adauga(std::string text);

  // The kept events whose id is greater than `id`, oldest first.
  std::vector<EvenimentPastrat> dupa(uint64_t id) const;

  // The id of the newest event ever added (0 before the first).
  uint64_t ultimId() const { return ultimId_; }
  std::size_t numar() const { return evenimente_.size(); }
  std::size_t octeti() const { return octeti_; }

 private:
  std::size_t maxEvenimente_;
  std::size_t maxOcteti_;
  std::deque<EvenimentPastrat> evenimente_;
  std::size_t octeti_ = 0;
  uint64_t ultimId_ = 0;
};
