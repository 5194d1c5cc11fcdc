#pragma once
// A fake OpenAI-compatible model server for tests and benchmarks: a real HTTP server on
// 127.0.0.1 (a free port) that plays scripted answers the way a llama.cpp server streams them
// and records every request it receives.
//
//   ServerModel server;                       // listening once constructed
//   server.adauga(raspunsText({"Bu", "nă"})); // the next chat request streams these two pieces
//   ... point the client at server.adresa() ...
//   server.cereri()                           // the bodies of every chat request, in order
//
// Chat requests ("/v1/chat/completions") take the queued answers in order; when the queue is
// empty they go to the handler set with laCerere(), else to a short text answer. "/v1/models"
// answers with one model unless modele() says otherwise. Other routes can be added with ruta().
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platforma/text.h"

// One scripted answer.
struct RaspunsModel {
  int status = 200;
  std::string tip = "text/event-stream";  // Content-Type
  std::vector<std::pair<std::string, std::string>> antete;
  // The body, written piece by piece; each piece goes out on the wire before the next one is
  // written (pieces may split lines anywhere).
  std::vector<std::string> bucati;
  // Stream the body in chunked encoding (the server's streaming form); false sends it whole with
  // a Content-Length.
  bool fragmentat = true;
  // After the pieces, drop the connection without ending the body (a cut mid-stream).
  bool taiat = false;
  // After the pieces, keep the connection open this long without sending a byte more (a stalled
  // body), then drop it.
  std::chrono::milliseconds pauza{0};
  // After the pieces, keep the stream open (a model that has gone quiet) until the client closes
  // the connection, or for at most a minute. Only a comment line ":\n\n" goes out every 100 ms:
  // a closed connection shows only when a write fails. Counted by inchideri().
  bool tineDeschis = false;
};

// One request as received.
struct CerereModel {
  std::string metoda, cale, corp;
  std::string tinta;  // the request target as it came: path and query with their escapes
  std::vector<std::pair<std::string, std::string>> antete;
  // The value of a header (case-insensitive name); empty when absent.
  std::string antet(std::string_view nume) const;
};

// Stream lines as llama.cpp writes them: "data: <chunk JSON>\n\n".
namespace flux {
// A chunk with the usual envelope (id, object, created, model) around `alegeri`.
std::string bucata(const Json& alegeri, const Json& usage = nullptr);
// A line "data: " + text + "\n\n", for payloads that are not chunks (broken JSON, comments).
std::string linie(std::string_view payload);
// The first chunk of a turn: role "assistant" and a null content.
std::string rol();
std::string text(std::string_view bucata);
std::string gandire(std::string_view bucata);
// One tool-call fragment. `index` < 0 leaves "index" out; empty id / name / arguments are
// left out (arguments == nullopt leaves the key out, "" sends an empty string).
struct Fragment {
  int index = 0;
  std::string id, nume;
  std::optional<std::string> argumente;
};
std::string apeluri(const std::vector<Fragment>& fragmente);
// The same pieces with the string written between the quotes exactly as given, escapes and all,
// the way servers that cut a reply by UTF-16 units write it ("\ud83d" ending one chunk).
std::string textBrut(std::string_view sirJson);
std::string gandireBrut(std::string_view sirJson);
std::string argumenteBrut(int index, std::string_view sirJson);
// The closing chunk of a turn: an empty delta with a finish reason.
std::string sfarsit(std::string_view motiv = "stop");
// The usage chunk: empty "choices" and "usage" with the two counts (and their total).
std::string usage(int64_t prompt, int64_t completare);
std::string done();  // "data: [DONE]\n\n"
}  // namespace flux

// A text answer: the role chunk, one chunk per piece, the closing chunk, usage when either
// count is non-zero, then [DONE].
RaspunsModel raspunsText(const std::vector<std::string>& bucati, int64_t prompt = 0,
                         int64_t completare = 0);
// A turn that calls tools: for every call one fragment with index, id and name, then its
// arguments in one fragment; then the closing chunk ("tool_calls") and [DONE].
struct ApelScriptat {
  std::string nume, argumente;
  std::string id;  // empty: a fresh "call_<n>"
};
RaspunsModel raspunsApeluri(const std::vector<ApelScriptat>& apeluri, std::string_view text = "");
// A plain answer with a status and a body sent whole (errors, 204 and the like).
RaspunsModel raspunsStatus(int status, std::string corp, std::string tip = "text/plain");

class ServerModel {
 public:
  using Handler = std::function<RaspunsModel(const CerereModel&)>;

  // Listens on 127.0.0.1 at `port` (0: a free port). Aborts the test program when it cannot.
  explicit ServerModel(int port = 0);
  ~ServerModel();
  ServerModel(const ServerModel&) = delete;
  ServerModel& operator=(const ServerModel&) = delete;

  int port() const;
  std::string adresa() const;  // "http://127.0.0.1:<port>", no trailing "/"

  // Queues an answer for the next chat request.
  void adauga(RaspunsModel raspuns);
  // Answers chat requests when the queue is empty.
  void laCerere(Handler handler);
  // The answer to "/v1/models".
  void modele(RaspunsModel raspuns);
  // An extra route (any method) answered by `handler`; `cale` is the exact path.
  void ruta(const std::string& cale, Handler handler);

  // The bodies of the chat requests received so far, in order.
  std::vector<std::string> cereri() const;
  // Every request received so far (chat, models and extra routes), in order.
  std::vector<CerereModel> toate() const;
  // How many streams have reached the part that `tineDeschis` holds open, and how many of them
  // the client has closed.
  int tinute() const;
  int inchideri() const;

 private:
  struct Stare;
  std::unique_ptr<Stare> s_;
};
