// The answers running now, each with its stop signal.
#include "app_intern.h"

std::shared_ptr<SemnalOprire> RaspunsuriActive::Incepe(const std::string& convId) {
  auto semnal = std::make_shared<SemnalOprire>();
  std::lock_guard lacat(mu_);
  // After the exit began an answer starts stopped: it ends before touching the closed store.
  if (inchis_) semnal->Opreste();
  active_.emplace(convId, semnal);
  return semnal;
}

void RaspunsuriActive::Termina(const std::string& convId,
                               const std::shared_ptr<SemnalOprire>& semnal) {
  std::lock_guard lacat(mu_);
  auto [inceput, sfarsit] = active_.equal_range(convId);
  for (auto it = inceput; it != sfarsit; ++it) {
    if (it->second == semnal) {
      active_.erase(it);
      break;
    }
  }
  if (active_.empty()) gol_.notify_all();
}

bool RaspunsuriActive::Opreste(const std::string& convId) {
  std::vector<std::shared_ptr<SemnalOprire>> semnale;
  {
    std::lock_guard lacat(mu_);
    auto [inceput, sfarsit] = active_.equal_range(convId);
    for (auto it = inceput; it != sfarsit; ++it) semnale.push_back(it->second);
  }
  // Outside the lock: the wakers may take locks of their own.
  for (const auto& s : semnale) s->Opreste();
  return !semnale.empty();
}

void RaspunsuriActive::OpresteToate(std::chrono::milliseconds asteptare) {
  std::vector<std::shared_ptr<SemnalOprire>> semnale;
  {
    std::lock_guard lacat(mu_);
    inchis_ = true;
    for (const auto& [id, s] : active_) semnale.push_back(s);
  }
  for (const auto& s : semnale) s->Opreste();
  std::unique_lock lacat(mu_);
  gol_.wait_for(lacat, asteptare, [this] { return active_.empty(); });
}
