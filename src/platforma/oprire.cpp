#include "platforma/oprire.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <utility>

bool SemnalOprire::Opreste() {
  std::lock_guard lacat(mu_);
  if (cerut_.exchange(true, std::memory_order_acq_rel)) return false;
  for (auto& [id, trezeste] : trezitori_) trezeste();
  return true;
}

SemnalOprire::Abonare SemnalOprire::LaOprire(const SemnalOprire* semnal,
                                             std::function<void()> trezeste) {
  if (semnal == nullptr) return {};
  std::lock_guard lacat(semnal->mu_);
  // Under the lock, so that a stop cannot fall between this check and the registration.
  if (semnal->Cerut()) {
    trezeste();
    return {};
  }
  const uint64_t id = semnal->urmatorul_++;
  semnal->trezitori_.emplace(id, std::move(trezeste));
  return Abonare(semnal, id);
}

SemnalOprire::Abonare::Abonare(Abonare&& alta) noexcept
    : semnal_(std::exchange(alta.semnal_, nullptr)), id_(alta.id_) {}

SemnalOprire::Abonare& SemnalOprire::Abonare::operator=(Abonare&& alta) noexcept {
  if (this != &alta) {
    renunta();
    semnal_ = std::exchange(alta.semnal_, nullptr);
    id_ = alta.id_;
  }
  return *this;
}

SemnalOprire::Abonare::~Abonare() {
  renunta();
}

void SemnalOprire::Abonare::renunta() {
  if (semnal_ == nullptr) return;
  std::lock_guard lacat(semnal_->mu_);
  semnal_->trezitori_.erase(id_);
  semnal_ = nullptr;
}

TrezireFd::TrezireFd(const SemnalOprire* semnal) {
  if (semnal == nullptr) return;
  fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ < 0) return;  // no descriptor left: the task still sees the flag at its next check
  const int fd = fd_;
  abonare_ = SemnalOprire::LaOprire(semnal, [fd] {
    const uint64_t unu = 1;
    (void)!::write(fd, &unu, sizeof unu);
  });
}

TrezireFd::~TrezireFd() {
  abonare_ = {};  // no waker may write to the descriptor once it is closed
  if (fd_ >= 0) ::close(fd_);
}
