#pragma once
// A whole program started for a black-box test or benchmark: its own environment, standard
// output through a pipe (read line by line), standard error into a file. Killed when the object
// goes away if it is still running.
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

class ProgramPornit {
 public:
  // `env` is the whole environment ("NUME=valoare"); stderr goes to `fisierErori`.
  ProgramPornit(const std::string& program, const std::vector<std::string>& argumente,
                const std::vector<std::string>& env, const std::string& fisierErori);
  ~ProgramPornit();
  ProgramPornit(const ProgramPornit&) = delete;
  ProgramPornit& operator=(const ProgramPornit&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of standard output without its line end; "" at the end of the output.
  std::string linie();
  // Sends the signal and waits; the exit status, or -1 when the program did not exit normally.
  int opreste(int semnal);
  // Waits for the program to end; the exit status or -1.
  int asteapta();
  // True while the program has not ended.
  bool traieste();
  // What the program wrote on standard error so far.
  std::string erori() const;

 private:
  pid_t pid_ = -1;
  int stare_ = -1;
  FILE* iesire_ = nullptr;
  std::string fisierErori_;
};
