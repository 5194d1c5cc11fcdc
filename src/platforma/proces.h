#pragma once
// Starting a program found on the search path and collecting what it writes. Standard output and
// standard error share one pipe, so the text keeps the order in which the program wrote it.
//
//   ruleazaProces     runs one program in a process group of its own and waits for it
//   OptiuniProces     a stop signal that ends the group, and where leftover groups are kept
//   GrupuriProcese    the groups that may still run (background jobs, groups being stopped),
//                     ended together when the application exits
//   AtributeGrupNou   posix_spawn attributes of every child this application starts
#include <spawn.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platforma/oprire.h"

struct IesireProces {
  std::string text;    // everything the program wrote (only for ruleazaProces with collection)
  std::string eroare;  // why it failed to start, or how it ended badly; empty on exit status 0
  bool oprit = false;  // ended by the stop signal (eroare is then textOprit)
};

// posix_spawn attributes for a child that starts with default signal handling and nothing
// blocked, whatever the application ignores (a shell with SIGPIPE ignored behaves differently in
// pipelines), in a process group of its own (its id is the child's pid) so that it can be
// stopped whole.
class AtributeGrupNou {
 public:
  AtributeGrupNou();
  ~AtributeGrupNou();
  AtributeGrupNou(const AtributeGrupNou&) = delete;
  AtributeGrupNou& operator=(const AtributeGrupNou&) = delete;

  const posix_spawnattr_t* get() const { return &atribute_; }

 private:
  posix_spawnattr_t atribute_;
};

// True while a process of group `grup` still runs (ended processes not yet reaped do not count).
bool grupulAreMembri(pid_t grup);

// The process groups this application started that may still have running members. Any thread.
class GrupuriProcese {
 public:
  // SIGTERM to every group; 2 s later SIGKILL to each that still has members. Returns once every
  // group is empty or has been sent SIGKILL.
  void OpresteToate();

  // Used by the runner: a group to remember, and one that is known to be gone.
  void adauga(pid_t grup);
  void scoate(pid_t grup);

 private:
  std::mutex mu_;
  std::set<pid_t> grupuri_;
};

struct OptiuniProces {
  // When raised, the program's group gets SIGTERM (SIGKILL 2 s later, without waiting for it)
  // and the call returns at once with `oprit` set.
  const SemnalOprire* oprire = nullptr;
  // Keeps the groups left running (background jobs of a finished shell, groups being stopped),
  // so that they can be ended at exit; without it they are left alone.
  std::shared_ptr<GrupuriProcese> grupuri;
};

// Runs `program` (looked up on PATH) with `argumente`, in the current folder and environment,
// with an empty standard input, in a process group of its own, and waits for it without any time
// limit. The call returns when the program itself has ended: output that its background jobs
// still write within 500 ms is kept, then the pipe is closed (a job that keeps it open does not
// hold the call). Each piece of output goes to `laIesire` as it arrives (on the calling thread).
// Never throws.
IesireProces ruleazaProces(const std::string& program, const std::vector<std::string>& argumente,
                           const std::function<void(std::string_view)>& laIesire,
                           const OptiuniProces& optiuni = {});

// The same, collecting the whole output into IesireProces::text.
IesireProces ruleazaProces(const std::string& program, const std::vector<std::string>& argumente,
                           const OptiuniProces& optiuni = {});
