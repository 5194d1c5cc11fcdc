#pragma once
// Stopping a running task from another thread.
//
//   SemnalOprire          one per task: a flag raised once, and the wakers of whatever the task
//                         is blocked in (a curl transfer, a poll loop, a socket, a wait)
//   SemnalOprire::LaOprire  registers a waker for as long as the returned Abonare lives
//   TrezireFd             an eventfd that turns readable on the stop, for poll() loops
//   textOprit             the text a stopped tool call leaves as its result
//
// The task only reads the flag (a `const SemnalOprire*`, null when nothing can stop it) at the
// points where it is safe to end; a waker never ends the task itself, it only makes the blocked
// call return so that the task gets to such a point at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

// The stored result of a tool call that the user stopped (or that never ran because of a stop).
inline constexpr std::string_view textOprit = "oprit de utilizator";

class SemnalOprire {
 public:
  SemnalOprire() = default;
  SemnalOprire(const SemnalOprire&) = delete;
  SemnalOprire& operator=(const SemnalOprire&) = delete;

  // True once a stop was asked for. Any thread; never blocks.
  bool Cerut() const noexcept { return cerut_.load(std::memory_order_acquire); }

  // Raises the flag and runs every registered waker on the calling thread. True the first time,
  // false when the stop was already asked for (the wakers then ran already).
  bool Opreste();

  // Unregisters its waker when destroyed; waits for that waker when it is running right then,
  // so whatever the waker touches may be freed right after.
  class Abonare {
   public:
    Abonare() = default;
    Abonare(Abonare&& alta) noexcept;
    Abonare& operator=(Abonare&& alta) noexcept;
    ~Abonare();

   private:
    friend class SemnalOprire;
    Abonare(const SemnalOprire* semnal, uint64_t id) : semnal_(semnal), id_(id) {}
    void renunta();
    const SemnalOprire* semnal_ = nullptr;
    uint64_t id_ = 0;
  };

  // `trezeste` runs once when the stop is asked for, or at once (on this thread) when it already
  // was. It must be short and must not block or touch this signal: it only wakes a waiting
  // thread. A null `semnal` gives an empty Abonare and never runs anything.
  [[nodiscard]] static Abonare LaOprire(const SemnalOprire* semnal, std::function<void()> trezeste);

 private:
  std::atomic<bool> cerut_{false};
  mutable std::mutex mu_;  // held while wakers run, so that an Abonare can wait for its own
  mutable std::map<uint64_t, std::function<void()>> trezitori_;
  mutable uint64_t urmatorul_ = 1;
};

// An eventfd that becomes readable once the stop is asked for (at once when it already was);
// fd() is -1 without a signal, which poll() skips. The descriptor closes with the object.
class TrezireFd {
 public:
  explicit TrezireFd(const SemnalOprire* semnal);
  ~TrezireFd();
  TrezireFd(const TrezireFd&) = delete;
  TrezireFd& operator=(const TrezireFd&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  SemnalOprire::Abonare abonare_;
};
