/*
 * Keeps recent events in a deque with consecutive ids, dropping the oldest once either limit is
 * passed, and copies out those newer than a given id.
 */
#include "platforma/inel_evenimente.h"

uint64_t InelEvenimente::adauga(std::string text) {
  octeti_ += text.size();
  evenimente_.push_back({++ultimId_, std::move(text)});
  // The size() > 1 test always keeps the newest event.
  while (evenimente_.size() > 1 && (evenimente_.size() > maxEvenimente_ || octeti_ > maxOcteti_)) {
    octeti_ -= evenimente_.front().text.size();
    evenimente_.pop_front();
  }
  return ultimId_;
}

std::vector<EvenimentPastrat> InelEvenimente::dupa(uint64_t id) const {
  // Ids are consecutive, so the first one wanted sits at a known place.
  std::vector<EvenimentPastrat> r;
  if (evenimente_.empty() || id >= ultimId_) return r;
  uint64_t primul = evenimente_.front().id;
  // With front id 5 and id 7, de is 3, so the copy starts at id 8.
  std::size_t de = id < primul ? 0 : static_cast<std::size_t>(id - primul + 1);
  r.assign(evenimente_.begin() + static_cast<std::ptrdiff_t>(de), evenimente_.end());
  return r;
}
