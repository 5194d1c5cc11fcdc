#pragma once
// The agent: one answer of the model to a conversation, step by step, with its tool calls.
//
//   cerereAPI / msgAPI / apelAPI    the records sent to the model server (keys in wire order)
//   bucataAPI, DecodorBucati        one streamed chunk of the answer, decoded leniently
//   dupaRest                        a piece joined to the bytes held back from the one before
//   unireSurogate, reparaSurogate   UTF-16 surrogate halves split over two chunks, joined
//   filtruGandire                   removes <think>…</think> sections from streamed text
//   ev                              one progress report of an answer, as the page receives it
//   Agent::unPas                    one streamed request to the model server
//   Agent::Raspunde                 the whole answer: history, at most 12 steps, tools, storage
//   Agent::executaCuPoarta          one tool call through the access level and the approval gate
//   Agent::ModeleDisponibile        the server's model list
//
// Every operation returns its outcome as a value; nothing here throws.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platforma/http.h"
#include "platforma/rezultat.h"
#include "platforma/text.h"
#include "store.h"
#include "unelte.h"

// ---------------------------------------------------------------------------------------------
// Wire records of the chat-completion protocol

// The function part of a tool call: the name and the arguments exactly as the model wrote them.
struct FunctieApel {
  std::string Name, Arguments;
};

// One tool call: in the request history, in the streamed fragments, and in the stored trace.
struct apelAPI {
  std::string ID;
  std::string Type = "function";
  int64_t Index = 0;  // left out of the JSON when 0
  FunctieApel Function;
};

// One chat message. "content" is always written; "tool_calls" and "tool_call_id" only when set.
struct msgAPI {
  std::string Role, Content;
  std::vector<apelAPI> ToolCalls;
  std::string ToolCallID;
};

// The body of one step's request.
struct cerereAPI {
  std::string Model;
  std::vector<msgAPI> Messages;
  std::vector<DefUnealta> Tools;  // "tools" left out when empty
  bool Stream = true;
  double Temp = 0.3;
  int64_t MaxTok = 4096;
  Json KwArgs = Json::object();  // "chat_template_kwargs" left out when empty
  bool CachePrompt = true;
};

Json inJson(const apelAPI& a);
Json inJson(const msgAPI& m);
// A tool definition with its "parameters" embedded as JSON (not as a string). A schema that is
// not valid JSON is sent as an empty object rather than breaking the request.
Json inJson(const DefUnealta& d);
Json inJson(const cerereAPI& c);

// Reads a JSON array of tool calls (a stored trace); nothing on anything else.
std::optional<std::vector<apelAPI>> citesteApeluri(std::string_view text);

struct usageAPI {
  int64_t PromptTokens = 0, CompletionTokens = 0;
};

// The text fields of a decoded chunk keep a lone UTF-16 surrogate escape ("\ud83d" with no
// partner in the same string) in its three-byte form (ED A0..BF xx, as WTF-8 writes it), so that
// the halves of a pair that a server split over two chunks can still be joined. "content",
// "reasoning_content" and "arguments" keep them; every other string has them as U+FFFD already.
struct deltaAPI {
  std::string Content, Reasoning;
  std::vector<apelAPI> ToolCalls;  // fragments; one without "index" has Index 0
};

struct alegereAPI {
  deltaAPI Delta;
  std::string FinishReason;
};

// One streamed chunk. Keys not listed are ignored; null reads as empty.
struct bucataAPI {
  std::vector<alegereAPI> Choices;
  std::optional<usageAPI> Usage;
};

// The decoding of one "data:" payload.
struct BucataCitita {
  bool valida = false;            // the payload is a well-formed chunk
  bucataAPI bucata;               // meaningful only when valida
  std::optional<usageAPI> usage;  // taken even from a chunk that is otherwise not valid
  // An object with "error" and without "choices" (or with null "choices"): the error's
  // "message" when it is an object with a string one, the string when it is one, its JSON text
  // otherwise.
  std::optional<std::string> eroare;
};

// Decodes the chunks of one stream, reading only the members listed above. A string member with
// the wrong type makes its record invalid; a malformed escape inside a string becomes U+FFFD
// and the rest of the string is kept. Keeps its parser and buffer from one chunk to the next:
// one decoder per step, never shared between threads.
class DecodorBucati {
 public:
  DecodorBucati();
  ~DecodorBucati();
  DecodorBucati(const DecodorBucati&) = delete;
  DecodorBucati& operator=(const DecodorBucati&) = delete;

  BucataCitita citeste(std::string_view payload);

 private:
  struct Stare;
  std::unique_ptr<Stare> s_;
};

// One chunk decoded by a decoder of its own.
BucataCitita citesteBucata(std::string_view payload);

// The text with every pair of three-byte surrogate halves (high then low) joined into its
// character and every other half replaced by U+FFFD: valid UTF-8 when the rest of it is.
std::string reparaSurogate(std::string_view text);

// The bytes held back from the previous piece of a stream followed by `bucata`, for the filters
// below that keep a possibly unfinished ending until the next piece; `rest` is left empty.
// `tampon` holds the joined text while the view is in use.
inline std::string_view dupaRest(std::string& rest, std::string_view bucata, std::string& tampon) {
  if (rest.empty()) return bucata;
  tampon = std::move(rest);
  rest.clear();
  tampon.append(bucata);
  return tampon;
}

// Joins the pieces of one field (the content, or the reasoning) across chunks: a high surrogate
// half at the end of a piece is held back and joined with a low half at the start of the next
// one. One per field and step.
struct unireSurogate {
  std::string rest;  // the held high half (three bytes) or nothing

  // The piece, preceded by the held half, as UTF-8 (see reparaSurogate).
  std::string uneste(std::string_view bucata);
  // At the end of the stream: U+FFFD for a half still held, otherwise nothing.
  std::string termina();
};

// ---------------------------------------------------------------------------------------------
// Thinking filter

// Removes "<think>…</think>" sections, tags included, from content streamed piece by piece.
// Bytes at the end of a piece that may begin the awaited tag are held back in `rest` (at most 6
// outside a section, 7 inside) and examined again with the next piece. One filter per step.
struct filtruGandire {
  bool inauntru = false;
  std::string rest;

  // The visible part of `bucata`, preceded by any held-back bytes that turned out visible.
  std::string filtreaza(std::string_view bucata);
};

// ---------------------------------------------------------------------------------------------
// Agent events

// One progress report of an answer. Kinds: "gandire", "text", "unealta", "aprobare",
// "rezultat", "gata", "eroare", "oprit", and the bridge's closing "inchis".
struct ev {
  std::string Tip, Text, Unealta, Arg, CerereID;
  int64_t Tokeni = 0;
};
// {"tip", "text", "unealta", "arg", "cerere_id", "tokeni"}, every key but "tip" left out when
// empty (or 0). Serialise with jsonText: the texts may carry outside bytes.
Json inJson(const ev& e);

// Receives every event of an answer, synchronously, on the answer's task, in order.
using Emitator = std::function<void(const ev&)>;

// ---------------------------------------------------------------------------------------------
// The agent

// The model server address used while the setting "server" is missing.
inline constexpr std::string_view serverImplicit = "http://localhost:8099";
// The overall time-out of one request to the model server.
inline constexpr std::chrono::minutes timeoutModel{30};
// At most this many requests to the model server per answer.
inline constexpr int pasiMaximi = 12;

// The fixed system prompt that opens every history.
extern const std::string_view promptSistem;

// The active knowledge-base sources that hold fragments, as a paragraph appended to the system
// prompt; empty when there are none or they cannot be read.
std::string descrieSursele(Store& store);

// What one step returns.
struct RezultatPas {
  std::string Text;              // the visible text of the model's turn
  std::vector<apelAPI> Apeluri;  // the tool calls asked for, in index order
  int64_t Tokeni = 0;            // prompt + completion tokens of the last usage report
  // A stop cut the step short: Text is what reached the page, Apeluri only the calls whose
  // name and arguments (a whole JSON object) had arrived.
  bool Oprit = false;
};

class Agent {
 public:
  // All four live as long as the agent; one agent serves every conversation at once.
  Agent(std::shared_ptr<Store> store, Poarta& poarta, const Executor& exec,
        const ClientHTTP& client);

  // The setting "server" (serverImplicit when missing) without its trailing "/" characters.
  std::string urlModel() const;

  // One streamed request: reasoning, visible text and tool names go to `emit` as they arrive.
  // Only `Model` and `Gandire` of the conversation are used. A raised `oprire` aborts the
  // transfer and gives what had arrived, with RezultatPas::Oprit set.
  Rezultat<RezultatPas> unPas(const Conversatie& conv, const std::vector<msgAPI>& mesaje,
                              const std::vector<DefUnealta>& unelte, const Emitator& emit,
                              const SemnalOprire* oprire = nullptr) const;

  // The ids of the models the server offers, in its order.
  Rezultat<std::vector<std::string>> ModeleDisponibile() const;

  // The whole answer to the conversation's stored history. Ends with exactly one "gata",
  // "eroare" or "oprit" event; returns nothing (the bridge sends "inchis" afterwards).
  // `oprire` stops it wherever it waits: the stream, a command, an SSH session, a web transfer or
  // an approval. What the running step showed is stored as its assistant message, and every
  // call of that step left without a result gets textOprit, so the stored history stays valid.
  void Raspunde(const Conversatie& conv, const Emitator& emit,
                const SemnalOprire* oprire = nullptr) const;

  // Runs one tool call under the conversation's access level and mode; waits for the user's
  // decision when the call needs approval. Always returns the result text for the model
  // (textOprit when `oprire` ended the wait or the tool).
  std::string executaCuPoarta(const Conversatie& conv, const Emitator& emit, const apelAPI& apel,
                              const SemnalOprire* oprire = nullptr) const;

  std::shared_ptr<Store> store;
  Poarta& poarta;
  const Executor& exec;
  const ClientHTTP& client;
};

// The trace stored with an assistant message: the calls as a JSON array in wire form, with the
// password of a "ruleaza_ssh" call replaced by mascaParola.
std::string urmaApeluri(const std::vector<apelAPI>& apeluri);
