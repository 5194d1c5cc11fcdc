#pragma once
// Shared by the two transports (mcp_stdio.cpp, mcp_http.cpp) only.
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "mcp.h"

// The part of TransportMCP's contract that both transports keep alike: Porneste holds the two
// callbacks, and once the transport is closed neither is called again. The closed flag lives
// under `mu_`, which each transport also takes for its own state.
class TransportCuApeluri : public TransportMCP {
 public:
  Rezultat<void> Porneste(std::function<void(Json)> laMesaj,
                          std::function<void(std::string)> laSfarsit) final {
    laMesaj_ = std::move(laMesaj);
    laSfarsit_ = std::move(laSfarsit);
    return porneste();
  }

 protected:
  // Starts the transport proper, with the callbacks in place.
  virtual Rezultat<void> porneste() = 0;

  bool inchis() {
    std::lock_guard l(mu_);
    return inchis_;
  }
  // Hands a message of the server on, unless the transport is closed.
  void livreaza(Json mesaj) {
    if (!inchis()) laMesaj_(std::move(mesaj));
  }
  // Tells why the transport ended by itself, unless it was closed.
  void termina(std::string motiv) {
    if (!inchis()) laSfarsit_(std::move(motiv));
  }

  std::mutex mu_;
  bool inchis_ = false;  // set by Inchide

 private:
  std::function<void(Json)> laMesaj_;
  std::function<void(std::string)> laSfarsit_;
};
