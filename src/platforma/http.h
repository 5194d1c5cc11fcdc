#pragma once
// The process's HTTP client over libcurl: safe for concurrent requests from many threads, only
// http and https (redirects included, at most 10), transparent gzip, no cookies.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platforma/oprire.h"
#include "platforma/rezultat.h"

struct CerereHTTP {
  std::string metoda = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> antete;  // sent in this order
  std::string corp;                                         // JSON or form body, sent as is
  std::chrono::milliseconds timeout{0};  // total time of the request; 0 = the client's own
  // When raised, the transfer is aborted at once (the connection is closed) and the call fails
  // with textOprit. Null: nothing stops the request but its time-out.
  const SemnalOprire* oprire = nullptr;
};

struct RaspunsHTTP {
  long status = 0;
  std::string corp;       // the decoded body, at most the requested limit
  bool depasit = false;   // the body went on past the limit and was cut there
  std::string intrerupt;  // TrimitePartial: the transport failure that ended the body early
};

class ClientHTTP {
 public:
  // `timeout` covers connecting, sending and reading the whole body of one request.
  explicit ClientHTTP(std::chrono::milliseconds timeout);
  ~ClientHTTP();
  ClientHTTP(const ClientHTTP&) = delete;
  ClientHTTP& operator=(const ClientHTTP&) = delete;

  // Sends the request and reads at most `limita` bytes of the decoded body. Fails only on a
  // transport error (the text says what went wrong); any status is a success here.
  Rezultat<RaspunsHTTP> Trimite(const CerereHTTP& cerere, std::size_t limita) const;

  // Like Trimite, except that once the head of the final answer has arrived (redirects are
  // followed first) a transport failure only ends the body: the connection closed early, the
  // time-out during a slow body, a bad compressed stream. The answer then holds what came
  // before it, and `intrerupt` says what ended it.
  Rezultat<RaspunsHTTP> TrimitePartial(const CerereHTTP& cerere, std::size_t limita) const;

  // Streams the body line by line (lines up to 8 MiB; a longer one fails the call). `laStatus`
  // runs once with the status before any line; each line reaches `peLinie` without its "\n".
  // Either callback returns false to stop reading early (not an error). Returns the status.
  Rezultat<long> Linii(const CerereHTTP& cerere, const std::function<bool(long status)>& laStatus,
                       const std::function<bool(std::string_view linie)>& peLinie) const;

  // Like Linii, except that when `laStatus` returns false the body is not dropped: at most
  // `limita` bytes of it come back in the answer's `corp` (with `depasit` set when it went on).
  // When `laStatus` returns true the lines stream to `peLinie` and `corp` stays empty.
  Rezultat<RaspunsHTTP> LiniiSauCorp(const CerereHTTP& cerere,
                                     const std::function<bool(long status)>& laStatus,
                                     const std::function<bool(std::string_view linie)>& peLinie,
                                     std::size_t limita) const;

  // Checks that `url` can be built into a request at all (an absolute address with a scheme and a
  // well-formed host; which schemes may be sent is the transport's business); the error text
  // names the address. Trimite and Linii report the same problem as a
  // transport error, so callers that must tell the two apart check first.
  static Rezultat<void> VerificaAdresa(const std::string& url);

 private:
  std::chrono::milliseconds timeout_;
};
