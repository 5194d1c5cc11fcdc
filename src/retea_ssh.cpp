// One remote command over SSH: our own TCP connection (15 s to establish it), libssh for the
// protocol, the host key checked against the user's known_hosts before the password is sent, and
// standard output and error collected together in the order they arrive.
#include <fcntl.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platforma/oprire.h"
#include "platforma/text.h"
#include "retea.h"

namespace {

constexpr auto timpConectare = std::chrono::seconds(15);
// libssh bounds every blocking step by its time-out option (10 s when unset); the handshake,
// the login and the command have no limit of their own, so it gets the largest value it takes.
constexpr long timpFaraLimita = 2000000;  // seconds, about 23 days

std::string caleKnownHostsImplicita() {
  std::string acasa;
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
    acasa = h;
  } else {
    passwd pw{}, *gasit = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &gasit) == 0 && gasit != nullptr) {
      acasa = gasit->pw_dir;
    }
  }
  return acasa + "/.ssh/known_hosts";
}

struct Destinatie {
  std::string gazda;
  int port = 22;
};

// "host:port" or "[v6]:port"; an empty host is the local machine.
Rezultat<Destinatie> desparte(const std::string& adresa) {
  Destinatie d;
  std::string port;
  if (adresa.starts_with('[')) {
    const std::size_t inchis = adresa.find(']');
    if (inchis == std::string::npos || adresa.compare(inchis + 1, 1, ":") != 0) {
      return Eroare{"adresa \"" + adresa + "\" nu are forma gazdă:port"};
    }
    d.gazda = adresa.substr(1, inchis - 1);
    port = adresa.substr(inchis + 2);
  } else {
    const std::size_t doua = adresa.rfind(':');
    d.gazda = adresa.substr(0, doua);
    port = adresa.substr(doua + 1);
    if (d.gazda.find(':') != std::string::npos) {
      return Eroare{"adresa \"" + adresa + "\" are prea multe \":\" (IPv6 se scrie [adresă]:port)"};
    }
  }
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
      std::stoi(port) > 65535) {
    return Eroare{"portul \"" + port + "\" nu este valid"};
  }
  d.port = std::stoi(port);
  if (d.gazda.empty()) d.gazda = "localhost";
  return d;
}

// Wakes whatever libssh is blocked in when a stop comes: shutting the socket down makes every
// read and poll on it return at once, and the server sees the connection close. It holds a
// duplicate of the descriptor of its own, since libssh may close its copy on an error and the
// number could then name another file.
class TrezireSocket {
 public:
  explicit TrezireSocket(const SemnalOprire* oprire) : oprire_(oprire) {}
  ~TrezireSocket() {
    abonare_ = {};  // no waker may use the copy once it is closed
    if (copie_ >= 0) close(copie_);
  }
  TrezireSocket(const TrezireSocket&) = delete;
  TrezireSocket& operator=(const TrezireSocket&) = delete;

  void leaga(int sock) {
    if (oprire_ == nullptr) return;
    copie_ = fcntl(sock, F_DUPFD_CLOEXEC, 0);
    if (copie_ < 0) return;
    const int fd = copie_;
    abonare_ = SemnalOprire::LaOprire(oprire_, [fd] { shutdown(fd, SHUT_RDWR); });
  }
  const SemnalOprire* oprire() const { return oprire_; }

 private:
  const SemnalOprire* oprire_;
  int copie_ = -1;
  SemnalOprire::Abonare abonare_;
};

// Opens a TCP connection, trying each address of the host until one answers; the attempts share
// timpConectare, counted from before the name lookup. Returns a blocking socket. A stop ends
// the wait for the connection at once.
Rezultat<int> conecteazaTCP(const Destinatie& d, const SemnalOprire* oprire) {
  const auto termen = std::chrono::steady_clock::now() + timpConectare;
  addrinfo indiciu{};
  indiciu.ai_family = AF_UNSPEC;
  indiciu.ai_socktype = SOCK_STREAM;
  addrinfo* adrese = nullptr;
  const std::string port = std::to_string(d.port);
  if (const int e = getaddrinfo(d.gazda.c_str(), port.c_str(), &indiciu, &adrese); e != 0) {
    return Eroare{"nu găsesc gazda \"" + d.gazda + "\": " + gai_strerror(e)};
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> paza(adrese, freeaddrinfo);
  std::string ultima = "nicio adresă";
  for (addrinfo* a = adrese; a != nullptr; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      ultima = std::strerror(errno);
      continue;
    }
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      const auto ramas = std::chrono::duration_cast<std::chrono::milliseconds>(
          termen - std::chrono::steady_clock::now());
      const TrezireFd trezire(oprire);
      pollfd p[2] = {{fd, POLLOUT, 0}, {trezire.fd(), POLLIN, 0}};
      rc = ramas.count() > 0 ? poll(p, 2, static_cast<int>(ramas.count())) : 0;
      if (oprire != nullptr && oprire->Cerut()) {
        close(fd);
        return Eroare{std::string(textOprit)};
      }
      if (rc == 0) {
        close(fd);
        return Eroare{"conectarea a depășit " + std::to_string(timpConectare.count()) +
                      " de secunde"};
      }
      int eroare = 0;
      socklen_t lung = sizeof eroare;
      if (rc > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &eroare, &lung) == 0 && eroare == 0) {
        rc = 0;
      } else {
        errno = rc < 0 ? errno : eroare;
        rc = -1;
      }
    }
    if (rc == 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    ultima = std::strerror(errno);
    close(fd);
  }
  return Eroare{"conectarea TCP a eșuat: " + ultima};
}

struct InchideSesiune {
  void operator()(ssh_session s) const {
    ssh_disconnect(s);
    ssh_free(s);
  }
};
struct InchideCanal {
  void operator()(ssh_channel c) const {
    ssh_channel_close(c);
    ssh_channel_free(c);
  }
};
struct InchideEveniment {
  void operator()(ssh_event e) const { ssh_event_free(e); }
};

// What the command printed, bounded in memory: the first bytes the result can show are kept,
// and of the rest only whether it held anything but white space.
struct Iesire {
  std::string pastrat;
  bool taiat = false;
  bool restCuText = false;
  bool inchis = false;
  bool areCod = false;
  int cod = 0;
  std::string semnal;

  void adauga(std::string_view bucata) {
    const std::size_t loc = limitaRezultat + 1 - std::min(pastrat.size(), limitaRezultat + 1);
    pastrat.append(bucata.substr(0, loc));
    if (bucata.size() > loc) {
      taiat = true;
      if (!doarSpatii(bucata.substr(loc))) restCuText = true;
    }
  }
};

int laDate(ssh_session, ssh_channel, void* date, uint32_t lung, int, void* utilizator) {
  static_cast<Iesire*>(utilizator)->adauga({static_cast<const char*>(date), lung});
  return static_cast<int>(lung);
}
void laCod(ssh_session, ssh_channel, int cod, void* utilizator) {
  auto* i = static_cast<Iesire*>(utilizator);
  i->areCod = true;
  i->cod = cod;
}
void laSemnal(ssh_session, ssh_channel, const char* semnal, int, const char*, const char*,
              void* utilizator) {
  static_cast<Iesire*>(utilizator)->semnal = semnal != nullptr ? semnal : "?";
}
void laInchidere(ssh_session, ssh_channel, void* utilizator) {
  static_cast<Iesire*>(utilizator)->inchis = true;
}

// Connects, checks the host key and logs in; the text of the first failure otherwise.
Rezultat<void> conecteaza(ssh_session s, const Destinatie& d, const std::string& utilizator,
                          const std::string& parola, const std::string& caleKnownHosts,
                          TrezireSocket& trezire) {
  const bool nu = false;
  const long fara = timpFaraLimita;
  ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &nu);  // no ~/.ssh/config, no aliases
  ssh_options_set(s, SSH_OPTIONS_HOST, d.gazda.c_str());
  ssh_options_set(s, SSH_OPTIONS_PORT, &d.port);
  ssh_options_set(s, SSH_OPTIONS_USER, utilizator.c_str());
  ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, caleKnownHosts.c_str());
  ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");  // only the user's own list
  ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &fara);

  auto fd = conecteazaTCP(d, trezire.oprire());
  if (!fd.ok()) return Eroare{fd.eroare()};
  socket_t sock = *fd;
  trezire.leaga(sock);
  if (ssh_options_set(s, SSH_OPTIONS_FD, &sock) != SSH_OK) {
    close(sock);
    return Eroare{ssh_get_error(s)};
  }
  if (ssh_connect(s) != SSH_OK) return Eroare{ssh_get_error(s)};

  switch (ssh_session_is_known_server(s)) {
    case SSH_KNOWN_HOSTS_OK:
      break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      return Eroare{"cheia gazdei s-a schimbat: nu se potrivește cu nicio cheie din " +
                    caleKnownHosts};
    default:
      return Eroare{"cheia gazdei nu este în lista de gazde cunoscute " + caleKnownHosts};
  }
  switch (ssh_userauth_password(s, nullptr, parola.c_str())) {
    case SSH_AUTH_SUCCESS:
      return {};
    case SSH_AUTH_DENIED:
    case SSH_AUTH_PARTIAL:
      // No argument is echoed here: a password typed into the wrong field must not come back.
      return Eroare{"autentificarea cu parolă a fost respinsă"};
    default:
      return Eroare{ssh_get_error(s)};
  }
}

}  // namespace

std::string RuleazaSSH(const std::string& gazda, const std::string& utilizator,
                       const std::string& parola, const std::string& comanda,
                       const SemnalOprire* oprire) {
  return RuleazaSSH(gazda, utilizator, parola, comanda, caleKnownHostsImplicita(), oprire);
}

std::string RuleazaSSH(const std::string& gazda, const std::string& utilizator,
                       const std::string& parola, const std::string& comanda,
                       const std::string& caleKnownHosts, const SemnalOprire* oprire) {
  const std::string adresa = gazda.find(':') == std::string::npos ? gazda + ":22" : gazda;
  const std::string esecConectare = "nu mă pot conecta la " + adresa + ": ";
  const auto destinatie = desparte(adresa);
  if (!destinatie.ok()) return esecConectare + destinatie.eroare();

  // A failure that a stop caused is reported as the stop.
  const auto oprit = [oprire] { return oprire != nullptr && oprire->Cerut(); };
  // Declared before the session so that it outlives it.
  TrezireSocket trezire(oprire);
  std::unique_ptr<ssh_session_struct, InchideSesiune> sesiune(ssh_new());
  if (!sesiune) return esecConectare + "nu pot crea sesiunea SSH";
  if (auto r = conecteaza(sesiune.get(), *destinatie, utilizator, parola, caleKnownHosts, trezire);
      !r.ok()) {
    return oprit() ? std::string(textOprit) : esecConectare + r.eroare();
  }

  // Declared before the channel so that they outlive it.
  Iesire iesire;
  ssh_channel_callbacks_struct apeluri{};
  apeluri.userdata = &iesire;
  apeluri.channel_data_function = laDate;
  apeluri.channel_exit_status_function = laCod;
  apeluri.channel_exit_signal_function = laSemnal;
  apeluri.channel_close_function = laInchidere;
  ssh_callbacks_init(&apeluri);

  std::unique_ptr<ssh_channel_struct, InchideCanal> canal(ssh_channel_new(sesiune.get()));
  if (!canal || ssh_channel_open_session(canal.get()) != SSH_OK) {
    return oprit() ? std::string(textOprit)
                   : "eroare: " + std::string(ssh_get_error(sesiune.get()));
  }
  ssh_set_channel_callbacks(canal.get(), &apeluri);

  std::string eroare;
  if (ssh_channel_request_exec(canal.get(), comanda.c_str()) != SSH_OK) {
    eroare = "comanda nu a pornit: " + std::string(ssh_get_error(sesiune.get()));
  } else {
    ssh_channel_send_eof(canal.get());  // empty standard input
    std::unique_ptr<ssh_event_struct, InchideEveniment> eveniment(ssh_event_new());
    if (!eveniment || ssh_event_add_session(eveniment.get(), sesiune.get()) != SSH_OK) {
      eroare = "nu pot aștepta comanda";
    } else {
      while (!iesire.inchis && !ssh_channel_is_closed(canal.get())) {
        if (ssh_event_dopoll(eveniment.get(), -1) == SSH_ERROR) {
          eroare = "legătura s-a întrerupt: " + std::string(ssh_get_error(sesiune.get()));
          break;
        }
      }
      ssh_event_remove_session(eveniment.get(), sesiune.get());
    }
    if (eroare.empty()) {
      if (!iesire.semnal.empty()) {
        eroare = "procesul a fost oprit de semnalul " + iesire.semnal;
      } else if (!iesire.areCod) {
        eroare = "comanda s-a încheiat fără cod de ieșire";
      } else if (iesire.cod != 0) {
        eroare = "procesul s-a încheiat cu codul " + std::to_string(iesire.cod);
      }
    }
  }

  // A command that ended by itself just as the stop came keeps its result.
  if (oprit() && (!eroare.empty() || !iesire.inchis)) return std::string(textOprit);
  std::string text = std::move(iesire.pastrat);
  if (!eroare.empty()) text += "\n[" + eroare + "]";
  if (!iesire.taiat && doarSpatii(text)) return "(fără ieșire)";
  if (iesire.taiat && !iesire.restCuText && doarSpatii(text)) return "(fără ieșire)";
  return limiteaza(text);
}
