#include "platforma/proces.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platforma/fisier.h"

extern char** environ;

namespace {

using Ceas = std::chrono::steady_clock;

// How long output of background jobs is still taken after the program itself has ended.
constexpr auto gratieIesire = std::chrono::milliseconds(500);
// How long a group has between SIGTERM and SIGKILL.
constexpr auto ragazTerminare = std::chrono::seconds(2);
// How often a group is looked at while it is being ended.
constexpr auto pasVerificare = std::chrono::milliseconds(20);

}  // namespace

// Zombies do not count: an orphaned job that has ended waits for the system's reaper, which may
// take a while, and kill(-grup, 0) still finds it.
bool grupulAreMembri(pid_t grup) {
  if (::kill(-grup, 0) != 0) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;
  bool viu = false;
  while (const dirent* intrare = ::readdir(proc)) {
    if (intrare->d_name[0] < '1' || intrare->d_name[0] > '9') continue;
    const std::string cale = std::string("/proc/") + intrare->d_name + "/stat";
    const int fd = ::open(cale.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char linie[512];
    const ssize_t n = ::read(fd, linie, sizeof linie - 1);
    ::close(fd);
    if (n <= 0) continue;
    linie[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything, so read after the last ')'.
    const char* dupa = std::strrchr(linie, ')');
    char starea = 0;
    long parinte = 0, grupul = 0;
    if (dupa == nullptr || std::sscanf(dupa + 1, " %c %ld %ld", &starea, &parinte, &grupul) != 3)
      continue;
    if (grupul == grup && starea != 'Z' && starea != 'X') {
      viu = true;
      break;
    }
  }
  ::closedir(proc);
  return viu;
}

namespace {

// Ends a group whose leader `pid` was sent SIGTERM: reaps the leader when it ends and sends the
// group SIGKILL once 2 s have passed with members still running. Blocks for up to that long.
void terminaGrup(pid_t pid, bool culesDeja) {
  const auto termen = Ceas::now() + ragazTerminare;
  bool cules = culesDeja;
  while (Ceas::now() < termen) {
    if (!cules) {
      int stare = 0;
      const pid_t r = ::waitpid(pid, &stare, WNOHANG);
      cules = r == pid || (r < 0 && errno != EINTR);
    }
    // The leader stays a zombie until reaped and keeps the group alive; only then is an empty
    // group really empty.
    if (cules && !grupulAreMembri(pid)) return;
    std::this_thread::sleep_for(pasVerificare);
  }
  ::kill(-pid, SIGKILL);
  if (!cules) {
    int stare = 0;
    while (::waitpid(pid, &stare, 0) < 0 && errno == EINTR) {
    }
  }
}

// Stops the group of `pid`: SIGTERM now, the rest (SIGKILL after 2 s, reaping) on a thread of
// its own so that the caller goes on at once. While that runs the group stays in `grupuri`.
void oprestGrup(pid_t pid, bool cules, const std::shared_ptr<GrupuriProcese>& grupuri) {
  ::kill(-pid, SIGTERM);
  if (grupuri) grupuri->adauga(pid);
  auto termina = [pid, cules, grupuri] {
    terminaGrup(pid, cules);
    if (grupuri) grupuri->scoate(pid);
  };
  try {
    std::thread(termina).detach();
  } catch (const std::exception&) {
    termina();  // no thread to be had: end it here, at the cost of the wait
  }
}

}  // namespace

void GrupuriProcese::adauga(pid_t grup) {
  std::lock_guard lacat(mu_);
  // Groups found empty go first, so that a group id cannot stay here long enough to be reused.
  std::erase_if(grupuri_, [](pid_t g) { return !grupulAreMembri(g); });
  grupuri_.insert(grup);
}

void GrupuriProcese::scoate(pid_t grup) {
  std::lock_guard lacat(mu_);
  grupuri_.erase(grup);
}

void GrupuriProcese::OpresteToate() {
  std::set<pid_t> ramase;
  {
    std::lock_guard lacat(mu_);
    ramase = grupuri_;
  }
  for (pid_t g : ramase) ::kill(-g, SIGTERM);
  const auto termen = Ceas::now() + ragazTerminare;
  while (!ramase.empty() && Ceas::now() < termen) {
    std::erase_if(ramase, [](pid_t g) { return !grupulAreMembri(g); });
    if (!ramase.empty()) std::this_thread::sleep_for(pasVerificare);
  }
  for (pid_t g : ramase) ::kill(-g, SIGKILL);
  std::lock_guard lacat(mu_);
  grupuri_.clear();
}

AtributeGrupNou::AtributeGrupNou() {
  posix_spawnattr_init(&atribute_);
  sigset_t toate, niciunul;
  sigfillset(&toate);
  sigemptyset(&niciunul);
  posix_spawnattr_setsigdefault(&atribute_, &toate);
  posix_spawnattr_setsigmask(&atribute_, &niciunul);
  posix_spawnattr_setpgroup(&atribute_, 0);
  posix_spawnattr_setflags(&atribute_,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
}

AtributeGrupNou::~AtributeGrupNou() {
  posix_spawnattr_destroy(&atribute_);
}

IesireProces ruleazaProces(const std::string& program, const std::vector<std::string>& argumente,
                           const std::function<void(std::string_view)>& laIesire,
                           const OptiuniProces& optiuni) {
  IesireProces iesire;
  const std::string eroarePornire = "nu pot porni " + program + ": ";

  auto capete = teavaNoua();
  if (!capete) {
    iesire.eroare = eroarePornire + motivPornire(errno);
    return iesire;
  }
  Descriptor& citire = capete->citire;
  Descriptor& scriere = capete->scriere;

  posix_spawn_file_actions_t actiuni;
  posix_spawn_file_actions_init(&actiuni);
  posix_spawn_file_actions_addopen(&actiuni, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actiuni, scriere.fd(), 1);
  posix_spawn_file_actions_adddup2(&actiuni, scriere.fd(), 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors that other threads opened without close-on-exec must not leak into the child:
  // a leaked pipe end would keep another command's output open.
  posix_spawn_file_actions_addclosefrom_np(&actiuni, 3);
#endif

  const AtributeGrupNou atribute;

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int cod =
      posix_spawnp(&pid, program.c_str(), &actiuni, atribute.get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actiuni);
  scriere.inchide();
  if (cod != 0) {
    iesire.eroare = eroarePornire + motivPornire(cod);
    return iesire;
  }

  // One poll waits for output, for the program's end (its pidfd) and for a stop (an eventfd the
  // stop signal writes to), so a stop wakes the wait at once. Without a pidfd (old kernels) the
  // loop looks at the program every 20 ms instead. (glibc 2.36's <sys/pidfd.h> lacks C linkage,
  // hence the raw system call.)
  const Descriptor capatProces(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const TrezireFd trezire(optiuni.oprire);
  bool teava = true;      // the pipe is still open
  bool incheiat = false;  // the program has ended and was reaped into `stare`
  int stare = 0;
  std::string eroareAsteptare;
  Ceas::time_point sfarsitGratie{};
  char tampon[65536];
  for (;;) {
    if (optiuni.oprire != nullptr && optiuni.oprire->Cerut()) {
      oprestGrup(pid, incheiat, optiuni.grupuri);
      iesire.eroare = std::string(textOprit);
      iesire.oprit = true;
      return iesire;
    }
    if (!incheiat) {
      const pid_t r = ::waitpid(pid, &stare, WNOHANG);
      if (r == pid || (r < 0 && errno != EINTR)) {
        if (r < 0) {
          eroareAsteptare = "nu pot afla cum s-a încheiat " + program + ": " + std::strerror(errno);
        }
        incheiat = true;
        sfarsitGratie = Ceas::now() + gratieIesire;
      }
    }
    int asteptare = -1;
    if (incheiat) {
      if (!teava) break;
      const auto ramas =
          std::chrono::duration_cast<std::chrono::milliseconds>(sfarsitGratie - Ceas::now());
      if (ramas.count() <= 0) break;  // a background job still holds the pipe: let it go
      asteptare = static_cast<int>(ramas.count());
    } else if (capatProces.fd() < 0) {
      asteptare = static_cast<int>(pasVerificare.count());
    }
    pollfd p[3] = {{teava ? citire.fd() : -1, POLLIN, 0},
                   {incheiat ? -1 : capatProces.fd(), POLLIN, 0},
                   {trezire.fd(), POLLIN, 0}};
    if (::poll(p, 3, asteptare) < 0) {
      if (errno == EINTR) continue;
      eroareAsteptare = std::string("nu pot aștepta programul: ") + std::strerror(errno);
      oprestGrup(pid, incheiat, optiuni.grupuri);
      break;
    }
    if (p[0].revents != 0) {
      const ssize_t n = ::read(citire.fd(), tampon, sizeof tampon);
      if (n > 0) {
        if (laIesire) laIesire(std::string_view(tampon, static_cast<std::size_t>(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        teava = false;  // end of output (or a read error: nothing more can come)
      }
    }
  }
  citire.inchide();
  if (incheiat && eroareAsteptare.empty() && optiuni.grupuri && grupulAreMembri(pid)) {
    optiuni.grupuri->adauga(pid);  // background jobs still run: ended at exit
  }

  if (!eroareAsteptare.empty()) {
    iesire.eroare = eroareAsteptare;
  } else if (WIFEXITED(stare) && WEXITSTATUS(stare) != 0) {
    iesire.eroare = "codul de ieșire " + std::to_string(WEXITSTATUS(stare));
  } else if (WIFSIGNALED(stare)) {
    iesire.eroare = "oprit de semnalul " + std::to_string(WTERMSIG(stare)) + " (" +
                    strsignal(WTERMSIG(stare)) + ")";
  }
  return iesire;
}

IesireProces ruleazaProces(const std::string& program, const std::vector<std::string>& argumente,
                           const OptiuniProces& optiuni) {
  std::string text;
  IesireProces iesire = ruleazaProces(
      program, argumente, [&text](std::string_view bucata) { text += bucata; }, optiuni);
  iesire.text = std::move(text);
  return iesire;
}
