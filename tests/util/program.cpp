/*
 * Starts a child with posix_spawn, with stdout going through a pipe that the parent reads with
 * stdio and stderr going into a truncated file. pid_ stays positive only while the child is
 * unreaped. Once asteapta or traieste reaps it, pid_ becomes -1, so later calls return the saved
 * stare_ instead of waiting again. The destructor kills and reaps a child that is still unreaped.
 */
#include "util/program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "util/fisier.h"

ProgramPornit::ProgramPornit(const std::string& program, const std::vector<std::string>& argumente,
                             const std::vector<std::string>& env, const std::string& fisierErori)
    : fisierErori_(fisierErori) {
  int teava[2];
  if (pipe(teava) != 0) std::abort();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // In the child the write end becomes fd 1 and both original pipe ends are closed, so the only
  // writer left is the child's stdout.
  posix_spawn_file_actions_adddup2(&fa, teava[1], 1);
  posix_spawn_file_actions_addclose(&fa, teava[0]);
  posix_spawn_file_actions_addclose(&fa, teava[1]);
  posix_spawn_file_actions_addopen(&fa, 2, fisierErori.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> arg{program};
  arg.insert(arg.end(), argumente.begin(), argumente.end());
  std::vector<char*> argv, envp;
  for (auto& a : arg) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawn needs non-const char pointers, and `env` is const, so its strings are copied
  // first.
  std::vector<std::string> copieEnv = env;
  for (auto& e : copieEnv) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its own write end; otherwise fgetc would never see EOF after the child
  // exits.
  close(teava[1]);
  iesire_ = fdopen(teava[0], "r");
}

ProgramPornit::~ProgramPornit() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (iesire_) fclose(iesire_);
}

std::string ProgramPornit::linie() {
  std::string l;
  int c;
  while (iesire_ && (c = fgetc(iesire_)) != EOF && c != '\n') l += static_cast<char>(c);
  if (!l.empty() && l.back() == '\r') l.pop_back();
  return l;
}

int ProgramPornit::opreste(int semnal) {
  if (pid_ > 0) kill(pid_, semnal);
  return asteapta();
}

int ProgramPornit::asteapta() {
  if (pid_ > 0) {
    int stare = 0;
    waitpid(pid_, &stare, 0);
    pid_ = -1;
    stare_ = WIFEXITED(stare) ? WEXITSTATUS(stare) : -1;
  }
  return stare_;
}

bool ProgramPornit::traieste() {
  if (pid_ <= 0) return false;
  int stare = 0;
  pid_t r = waitpid(pid_, &stare, WNOHANG);
  if (r == 0) return true;
  pid_ = -1;
  stare_ = WIFEXITED(stare) ? WEXITSTATUS(stare) : -1;
  return false;
}

std::string ProgramPornit::erori() const {
  return citesteTot(fisierErori_);
}
