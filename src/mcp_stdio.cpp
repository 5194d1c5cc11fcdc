// The stdio transport: a child process in a process group of its own, newline-delimited JSON on
// its standard input and output, its standard error kept in a bounded ring.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mcp.h"
#include "mcp_transport.h"
#include "platforma/fisier.h"
#include "platforma/proces.h"

extern char** environ;

namespace {

constexpr std::size_t marimeInel = 64 * 1024;
constexpr std::size_t liniiDetalii = 8;
constexpr std::size_t linieMaxima = 64 * 1024 * 1024;
constexpr auto asteptareTerm = std::chrono::seconds(2);

class TransportStdio final : public TransportCuApeluri {
 public:
  explicit TransportStdio(std::string comanda) : comanda_(std::move(comanda)) {}
  ~TransportStdio() override { Inchide(); }

  Rezultat<void> porneste() override {
    auto cuvinte = imparteComanda(comanda_);
    if (!cuvinte.ok()) return Eroare{cuvinte.eroare()};
    // A write to a server that died must fail with EPIPE instead of ending the program.
    ::signal(SIGPIPE, SIG_IGN);

    // Every end not handed over below is closed on the way out.
    std::optional<Teava> in, out, err;
    if (!(in = teavaNoua()) || !(out = teavaNoua()) || !(err = teavaNoua()))
      return Eroare{eroareSistem("nu pot crea legătura")};
    // Under the lock, so that a close that came first prevents the start and one that comes
    // later finds the process and the readers.
    std::lock_guard l(mu_);
    if (inchis_) return Eroare{"conexiunea cu serverul s-a închis"};
    posix_spawn_file_actions_t actiuni;
    posix_spawn_file_actions_init(&actiuni);
    posix_spawn_file_actions_adddup2(&actiuni, in->citire.fd(), 0);
    posix_spawn_file_actions_adddup2(&actiuni, out->scriere.fd(), 1);
    posix_spawn_file_actions_adddup2(&actiuni, err->scriere.fd(), 2);
    const AtributeGrupNou atribute;
    std::vector<char*> argv;
    for (auto& c : *cuvinte) argv.push_back(c.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int cod = posix_spawnp(&pid, argv[0], &actiuni, atribute.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actiuni);
    // The child's ends go at once: the readers see the end of file when the child ends.
    in->citire.inchide(), out->scriere.inchide(), err->scriere.inchide();
    if (cod != 0) return Eroare{"nu pot porni „" + (*cuvinte)[0] + "”: " + motivPornire(cod)};
    pid_ = pid;
    intrare_ = std::move(in->scriere);
    iesire_ = std::move(out->citire);
    eroare_ = std::move(err->citire);
    cititor_ = std::thread([this] { citesteIesirea(); });
    cititorEroare_ = std::thread([this] { citesteEroarea(); });
    return {};
  }

  Rezultat<void> Trimite(const Json& mesaj) override {
    std::string linie = jsonText(mesaj) + "\n";
    std::lock_guard l(scriere_);
    int fd;
    {
      std::lock_guard m(mu_);
      fd = intrare_.fd();
    }
    if (fd < 0) return Eroare{"serverul nu mai primește mesaje"};
    std::size_t scris = 0;
    while (scris < linie.size()) {
      const ssize_t n = ::write(fd, linie.data() + scris, linie.size() - scris);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Eroare{eroareSistem("nu pot trimite mesajul serverului")};
      scris += static_cast<std::size_t>(n);
    }
    return {};
  }

  void Inchide() override {
    pid_t pid;
    {
      std::lock_guard l(mu_);
      if (inchis_) return;
      inchis_ = true;
      pid = pid_;
    }
    {
      // End of file on its input is the polite way to ask a stdio server to stop.
      std::lock_guard s(scriere_);
      std::lock_guard l(mu_);
      intrare_.inchide();
    }
    if (pid > 0) {
      ::kill(-pid, SIGTERM);
      const auto limita = std::chrono::steady_clock::now() + asteptareTerm;
      while (!terminat() && std::chrono::steady_clock::now() < limita)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Whatever is left of the group, the server's own children included.
      ::kill(-pid, SIGKILL);
    }
    if (cititor_.joinable()) cititor_.join();
    if (cititorEroare_.joinable()) cititorEroare_.join();
    iesire_.inchide();
    eroare_.inchide();
    if (pid > 0 && !terminat()) ::waitpid(pid, nullptr, 0);
  }

  std::string Detalii() override {
    std::lock_guard l(mu_);
    // The last few lines, so a crash message fits under the server's row.
    std::string text = inel_;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::size_t poz = text.size();
    for (std::size_t n = 0; n < liniiDetalii && poz != std::string::npos && poz > 0; ++n)
      poz = text.rfind('\n', poz - 1);
    if (poz != std::string::npos && poz < text.size()) text = text.substr(poz + 1);
    return reparaUtf8(text);
  }

 private:
  static std::string eroareSistem(const std::string& ce) {
    return ce + ": " + std::strerror(errno);
  }

  // True once the child has been reaped (by us, here or in the reader).
  bool terminat() {
    std::lock_guard l(mu_);
    if (stareIesire_) return true;
    if (pid_ <= 0) return true;
    int stare = 0;
    if (::waitpid(pid_, &stare, WNOHANG) == pid_) stareIesire_ = stare;
    return stareIesire_.has_value();
  }

  void citesteIesirea() {
    std::string rest;
    char bloc[65536];
    while (true) {
      const ssize_t n = ::read(iesire_.fd(), bloc, sizeof bloc);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      rest.append(bloc, static_cast<std::size_t>(n));
      std::size_t inceput = 0;
      for (auto nl = rest.find('\n'); nl != std::string::npos; nl = rest.find('\n', inceput)) {
        std::string_view linie(rest.data() + inceput, nl - inceput);
        inceput = nl + 1;
        if (!linie.empty() && linie.back() == '\r') linie.remove_suffix(1);
        if (linie.empty()) continue;
        Json m = citesteJson(linie);
        // Anything else on standard output is a stray log line; it does not end the session.
        if (!m.is_discarded()) livreaza(std::move(m));
      }
      rest.erase(0, inceput);
      if (rest.size() > linieMaxima) rest.clear();
    }
    if (inchis()) return;
    // Standard output closed: the server is gone or going. Wait for it briefly to say how.
    for (int i = 0; i < 100 && !terminat(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string motiv = "serverul și-a închis ieșirea";
    {
      std::unique_lock l(mu_);
      // Its last words on standard error belong in the details read right after this end; a
      // child left behind may keep that pipe open, so the wait is short.
      eroareGata_.wait_for(l, std::chrono::seconds(1), [&] { return eroareLaSfarsit_; });
      if (stareIesire_) {
        if (WIFEXITED(*stareIesire_))
          motiv = "serverul s-a oprit cu codul " + std::to_string(WEXITSTATUS(*stareIesire_));
        else if (WIFSIGNALED(*stareIesire_))
          motiv = "serverul a fost oprit de semnalul " + std::to_string(WTERMSIG(*stareIesire_));
      }
    }
    termina(motiv);
  }

  void citesteEroarea() {
    char bloc[4096];
    while (true) {
      const ssize_t n = ::read(eroare_.fd(), bloc, sizeof bloc);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      std::lock_guard l(mu_);
      inel_.append(bloc, static_cast<std::size_t>(n));
      if (inel_.size() > marimeInel) inel_.erase(0, inel_.size() - marimeInel);
    }
    std::lock_guard l(mu_);
    eroareLaSfarsit_ = true;
    eroareGata_.notify_all();
  }

  const std::string comanda_;
  // mu_ also guards the pid, the input descriptor, the exit status and the ring.
  std::mutex scriere_;  // one message written at a time
  pid_t pid_ = -1;
  Descriptor intrare_, iesire_, eroare_;
  std::optional<int> stareIesire_;
  bool eroareLaSfarsit_ = false;        // standard error reached its end
  std::condition_variable eroareGata_;  // with mu_
  std::string inel_;
  std::thread cititor_, cititorEroare_;
};

}  // namespace

std::unique_ptr<TransportMCP> transportStdio(const std::string& comanda) {
  return std::make_unique<TransportStdio>(comanda);
}
