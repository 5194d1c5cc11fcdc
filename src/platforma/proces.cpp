#include "platforma/proces.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace {

std::string textErrno(int cod) {
  switch (cod) {
    case ENOENT:
      return "programul nu a fost găsit";
    case EACCES:
      return "acces interzis";
    case ENOEXEC:
      return "fișierul nu este un program executabil";
    default:
      return std::strerror(cod);
  }
}

// Closes a descriptor on every path out of a scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() { inchide(); }
  void inchide() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

IesireProces ruleazaProces(const std::string& program, const std::vector<std::string>& argumente,
                           const std::function<void(std::string_view)>& laIesire) {
  IesireProces iesire;
  const std::string eroarePornire = "nu pot porni " + program + ": ";

  int capete[2];
  if (::pipe2(capete, O_CLOEXEC) != 0) {
    iesire.eroare = eroarePornire + textErrno(errno);
    return iesire;
  }
  Descriptor citire{capete[0]}, scriere{capete[1]};

  posix_spawn_file_actions_t actiuni;
  posix_spawn_file_actions_init(&actiuni);
  posix_spawn_file_actions_addopen(&actiuni, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actiuni, scriere.fd, 1);
  posix_spawn_file_actions_adddup2(&actiuni, scriere.fd, 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors that other threads opened without close-on-exec must not leak into the child:
  // a leaked pipe end would keep another command's output open.
  posix_spawn_file_actions_addclosefrom_np(&actiuni, 3);
#endif

  // The child starts with default signal handling and nothing blocked, whatever the
  // application ignores (a shell with SIGPIPE ignored behaves differently in pipelines).
  posix_spawnattr_t atribute;
  posix_spawnattr_init(&atribute);
  sigset_t toate, niciunul;
  sigfillset(&toate);
  sigemptyset(&niciunul);
  posix_spawnattr_setsigdefault(&atribute, &toate);
  posix_spawnattr_setsigmask(&atribute, &niciunul);
  posix_spawnattr_setflags(&atribute, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int cod = posix_spawnp(&pid, program.c_str(), &actiuni, &atribute, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actiuni);
  posix_spawnattr_destroy(&atribute);
  scriere.inchide();
  if (cod != 0) {
    iesire.eroare = eroarePornire + textErrno(cod);
    return iesire;
  }

  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(citire.fd, tampon, sizeof tampon);
    if (n > 0) {
      if (laIesire) laIesire(std::string_view(tampon, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // end of output (or a read error: nothing more can come)
  }
  citire.inchide();

  int stare = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &stare, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    iesire.eroare = "nu pot afla cum s-a încheiat " + program + ": " + std::strerror(errno);
  } else if (WIFEXITED(stare) && WEXITSTATUS(stare) != 0) {
    iesire.eroare = "codul de ieșire " + std::to_string(WEXITSTATUS(stare));
  } else if (WIFSIGNALED(stare)) {
    iesire.eroare = "oprit de semnalul " + std::to_string(WTERMSIG(stare)) + " (" +
                    strsignal(WTERMSIG(stare)) + ")";
  }
  return iesire;
}

IesireProces ruleazaProces(const std::string& program, const std::vector<std::string>& argumente) {
  std::string text;
  IesireProces iesire =
      ruleazaProces(program, argumente, [&text](std::string_view bucata) { text += bucata; });
  iesire.text = std::move(text);
  return iesire;
}
