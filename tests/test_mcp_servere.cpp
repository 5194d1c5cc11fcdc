// Tool servers end to end: the reference servers from the npm registry (tests/mcp, installed by
// the set-up script) over stdio and Streamable HTTP on 127.0.0.1, driven through the bridge and
// through whole answers against the fake model server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "mcp.h"
#include "util/app_test.h"
#include "util/fisier.h"
#include "util/program.h"
#include "util/temp.h"

#ifndef VELKORA_TESTE_MCP
// Folder of the npm-installed test servers, used unless the build defines another.
#define VELKORA_TESTE_MCP "tests/mcp"
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
// Limit for waits on a server to start and connect.
constexpr auto kAsteptare = 90s;  // node starting on a loaded 2-core machine

// The entry scripts are looked up under node_modules of that folder; without them the tests that
// need them are skipped.
const std::string dosarModule = std::string(VELKORA_TESTE_MCP) + "/node_modules";
const std::string everything =
    dosarModule + "/@modelcontextprotocol/server-everything/dist/index.js";
const std::string filesystemJs =
    dosarModule + "/@modelcontextprotocol/server-filesystem/dist/index.js";

// True only when both reference servers are installed.
bool serverePrezente() {
  return fs::exists(everything) && fs::exists(filesystemJs);
}

// Skips the current test with a message naming the folder and the set-up script; it is placed
// first in a test body, since GTEST_SKIP returns from it and nothing after runs.
#define SARI_FARA_SERVERE()                                       \
  if (!serverePrezente())                                         \
  GTEST_SKIP() << "lipsesc serverele de test din " << dosarModule \
               << " (scripts/pregatire.sh le instalează)"

// Waits until `conditie` holds or the generous limit passes.
template <typename F>
bool asteaptaPana(F conditie, std::chrono::milliseconds limita = kAsteptare) {
  // The steady clock keeps changes to the wall clock from shortening or lengthening the wait.
  const auto sfarsit = std::chrono::steady_clock::now() + limita;
  while (std::chrono::steady_clock::now() < sfarsit) {
    if (conditie()) return true;
    // Polls every 50 ms.
    std::this_thread::sleep_for(50ms);
  }
  // One last check after the deadline, so a condition that became true during the final sleep
  // still counts.
  return conditie();
}

// Signal 0 sends nothing and only reports whether the process can be signalled; one that has
// exited but not been reaped still counts as alive.
bool traieste(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

// Reads the number the shell wrapper writes with "echo $$"; callers check that it is above zero
// before using it.
pid_t citestePid(const std::string& fisier) {
  std::ifstream f(fisier);
  pid_t pid = -1;
  f >> pid;
  return pid;
}

// Binding to port 0 on loopback lets the kernel choose a free port, which getsockname reads back
// before the socket is closed and the number is handed to the server.
int portLiber() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  // The port comes back in network byte order.
  return ntohs(a.sin_port);
}

// The bridge's fixture with the helpers of tool servers.
class McpApp : public AppPornit {
 protected:
  // The server named `nume` as the bridge lists it.
  Json serverMcp(const std::string& nume) {
    // The bridge's list is searched by name and the first match wins.
    for (const auto& s : ok("ServereMCP"))
      if (s["nume"] == nume) return s;
    // A null Json means no match, which ajungeLa treats as not there yet.
    return nullptr;
  }
  // True once the named server shows the given state, false if kAsteptare passes first.
  bool ajungeLa(const std::string& nume, const std::string& stare) {
    return asteaptaPana([&] {
      auto s = serverMcp(nume);
      return s.is_object() && s["stare"] == stare;
    });
  }
  std::string conversatie(const std::string& acces, const std::string& mod) {
    // Each call makes a new conversation, so a test with two access levels gets two.
    auto c = ok("ConversatieNoua");
    const std::string id = c["id"];
    // The conversation is switched to the fake model with the given mode and access.
    ok("SchimbaConversatie", {id, "", "model-test", mod, acces});
    return id;
  }
  // The stored tool results of a conversation, in order.
  std::vector<std::string> rezultate(const std::string& conv) {
    std::vector<std::string> r;
    // Only messages with role "tool" are kept, in stored order.
    for (const auto& m : ok("Mesaje", {conv}))
      if (m["rol"] == "tool") r.push_back(m["text"]);
    return r;
  }
  // The names of the tools in the n-th chat request.
  std::vector<std::string> uneltePrimite(std::size_t n) {
    std::vector<std::string> r;
    // The fake model server records each chat request it receives, in order.
    auto cereri = server.cereri();
    // Fewer requests than n give an empty list, not an error.
    if (n >= cereri.size()) return r;
    const Json cerere = citesteJson(cereri[n]);
    // Each offered tool is read from the request's "tools" array by its function name.
    for (const auto& t : cerere["tools"]) r.push_back(t["function"]["name"]);
    return r;
  }
  // The "stdio" argument makes the everything server talk over its standard input and output.
  std::string stdioEverything() { return "node " + everything + " stdio"; }
};

// Each bad add must fail with a message holding the expected words, and none may leave a row.
TEST_F(McpApp, ArgumenteleVerificateCuEroriInRomana) {
  struct Caz {
    std::string nume, tip, tinta, eroare;
  };
  const Caz cazuri[] = {
      {"", "stdio", "x", "numele serverului"},
      {"Mare", "stdio", "x", "numele serverului"},
      {"-incepe", "stdio", "x", "numele serverului"},
      {std::string(33, 'a'), "stdio", "x", "numele serverului"},
      {"a_b", "stdio", "x", "numele serverului"},
      {"bun", "ftp", "x", "tipul serverului"},
      {"bun", "stdio", "  ", "comanda serverului lipsește"},
      {"bun", "stdio", "'neinchis", "ghilimel"},
      {"bun", "http", "", "adresa serverului lipsește"},
      {"bun", "http", "ftp://127.0.0.1/", "http://"},
      {"bun", "http", "file:///etc/passwd", "http://"},
      {"bun", "http", "http://a b/", "http://"},
  };
  for (const auto& c : cazuri) {
    // Apeleaza is used instead of ok() because these calls are meant to fail.
    auto r = app->Apeleaza("AdaugaServerMCP", {c.nume, c.tip, c.tinta});
    EXPECT_EQ(r.fel, FelRaspuns::Esec) << c.nume << " " << c.tinta;
    EXPECT_NE(r.eroare.find(c.eroare), std::string::npos) << r.eroare;
  }
  EXPECT_TRUE(ok("ServereMCP").empty());
  // A name is unique; an unknown id is an error; deleting an unknown id says false.
  ok("AdaugaServerMCP", {"a-1", "stdio", "sleep 1000"});
  auto dublu = app->Apeleaza("AdaugaServerMCP", {"a-1", "http", "http://127.0.0.1:1/"});
  EXPECT_EQ(dublu.fel, FelRaspuns::Esec);
  EXPECT_NE(dublu.eroare.find("există deja"), std::string::npos);
  EXPECT_EQ(app->Apeleaza("ComutaServerMCP", {"nu-e", true}).fel, FelRaspuns::Esec);
  EXPECT_EQ(ok("StergeServerMCP", Json::array({"nu-e"})), false);
  // A string where a bool belongs is reported as wrong arguments, a different answer from a failed
  // call.
  EXPECT_EQ(app->Apeleaza("ComutaServerMCP", {"x", "da"}).fel, FelRaspuns::ArgumenteGresite);
}

TEST_F(McpApp, EchoSiSumaPrinTotRaspunsulPesteStdio) {
  SARI_FARA_SERVERE();
  // A new server comes back active in state "pornire"; "conectat" follows once the process
  // answers.
  auto s = ok("AdaugaServerMCP", {"everything", "stdio", stdioEverything()});
  EXPECT_EQ(s["stare"], "pornire");
  EXPECT_EQ(s["activ"], true);
  ASSERT_TRUE(ajungeLa("everything", "conectat")) << serverMcp("everything").dump();
  // At least two MCP events reached the page wrapper for the state changes so far.
  EXPECT_GE(invelis->cate(std::string(evenimentMCP)), 2u);
  auto unelte = serverMcp("everything")["unelte"];
  EXPECT_NE(std::find(unelte.begin(), unelte.end(), "mcp__everything__echo"), unelte.end());

  // The fake model first asks for two tool calls and then answers "gata", so both tools run before
  // the reply ends.
  server.adauga(raspunsApeluri({{"mcp__everything__echo", R"({"message":"salut"})", ""},
                                {"mcp__everything__get-sum", R"({"a":2,"b":3})", ""}}));
  server.adauga(raspunsText({"gata"}));
  const auto conv = conversatie("scriere", "auto");
  trimite(conv, "încearcă");
  auto r = rezultate(conv);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NE(r[0].find("salut"), std::string::npos) << r[0];
  // get-sum with a = 2 and b = 3 returns text holding 5.
  EXPECT_NE(r[1].find("5"), std::string::npos) << r[1];

  // The offer: the ten built-in tools first, in their order, then the server's, prefixed.
  auto nume = uneltePrimite(0);
  ASSERT_GT(nume.size(), 10u);
  // Built-in tools fill indices 0 to 9.
  EXPECT_EQ(nume[0], "citeste_fisier");
  EXPECT_EQ(nume[9], "ruleaza_ssh");
  for (std::size_t i = 10; i < nume.size(); ++i)
    EXPECT_TRUE(nume[i].starts_with("mcp__everything__"));
  auto cerere = citesteJson(server.cereri()[0]);
  for (const auto& t : cerere["tools"]) {
    if (t["function"]["name"] == "mcp__everything__echo") {
      // A server tool's description is prefixed with the server's name in brackets.
      EXPECT_TRUE(t["function"]["description"].get<std::string>().starts_with("[everything] "));
    }
  }
}

TEST_F(McpApp, FaraServereCatalogulRamaneCelDeZece) {
  server.adauga(raspunsText({"bună"}));
  const auto conv = conversatie("scriere", "auto");
  trimite(conv, "salut");
  // With no tool servers only the ten built-in tools are offered.
  EXPECT_EQ(uneltePrimite(0).size(), 10u);
}

TEST_F(McpApp, CitireDoarCuUneltePentruCitireSiAprobareaCelorlalte) {
  SARI_FARA_SERVERE();
  ok("AdaugaServerMCP", {"everything", "stdio", stdioEverything()});
  ASSERT_TRUE(ajungeLa("everything", "conectat"));

  // A read-only conversation is offered only the tools annotated read-only.
  server.adauga(raspunsText({"ok"}));
  const auto citire = conversatie("citire", "aprobare");
  trimite(citire, "ce ai?");
  auto oferite = uneltePrimite(0);
  auto are = [&](const std::string& n) {
    return std::find(oferite.begin(), oferite.end(), n) != oferite.end();
  };
  EXPECT_TRUE(are("mcp__everything__echo"));
  // toggle-simulated-logging lacks the read-only annotation, and the built-in "ruleaza" is left
  // out of a read-only offer too.
  EXPECT_FALSE(are("mcp__everything__toggle-simulated-logging"));
  EXPECT_FALSE(are("ruleaza"));

  // With write access, the tool without the hint waits for approval; echo does not.
  server.adauga(raspunsApeluri({{"mcp__everything__echo", R"({"message":"fara aprobare"})", ""},
                                {"mcp__everything__toggle-simulated-logging", "{}", ""}}));
  server.adauga(raspunsText({"gata"}));
  const auto scriere = conversatie("scriere", "aprobare");
  // Trimite returns while the answer is still running, so the approval request is polled for.
  ok("Trimite", {scriere, "comută"});
  Json cerere;
  ASSERT_TRUE(asteaptaPana([&] {
    auto a = ok("Aprobari");
    if (a.empty()) return false;
    cerere = a[0];
    return true;
  }));
  EXPECT_EQ(cerere["titlu"], "Unealtă MCP");
  // The target names the server and the tool's own name; the diff field holds the call's
  // arguments.
  EXPECT_EQ(cerere["tinta"], "everything: toggle-simulated-logging");
  EXPECT_EQ(cerere["diff"], "{}");
  EXPECT_EQ(cerere["unealta"], "mcp__everything__toggle-simulated-logging");
  // Approving with a folder changes nothing for such a tool.
  ok("RaspundeAprobare", {cerere["id"], true, acasa.cale().string()});
  // Waits until the wrapper reports the conversation closed before reading results.
  ASSERT_TRUE(asteaptaPana([&] { return invelis->inchis(scriere); }));
  auto r = rezultate(scriere);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NE(r[0].find("fara aprobare"), std::string::npos);
  // Neither an error nor the rejection text: the approved tool ran.
  EXPECT_EQ(r[1].find("eroare"), std::string::npos) << r[1];
  EXPECT_NE(r[1], "Utilizatorul a respins această acțiune.");
}

TEST_F(McpApp, ImagineaDevineOMarcaSiPrevizualizareaArgumentelor) {
  SARI_FARA_SERVERE();
  ok("AdaugaServerMCP", {"everything", "stdio", stdioEverything()});
  ASSERT_TRUE(ajungeLa("everything", "conectat"));
  // get-tiny-image returns an image, which must reach the model as a marker rather than data.
  server.adauga(raspunsApeluri({{"mcp__everything__get-tiny-image", "{}", ""}}));
  server.adauga(raspunsText({"gata"}));
  const auto conv = conversatie("citire", "auto");
  trimite(conv, "imagine");
  auto r = rezultate(conv);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NE(r[0].find("[imagine image/png, "), std::string::npos) << r[0];
  EXPECT_NE(r[0].find(" octeți, omisă]"), std::string::npos) << r[0];
}

TEST_F(McpApp, ServerInexistentSiServerCareNuRaspundeLaInitializare) {
  // A program that cannot be found ends in "eroare" with "nu pot porni" in the details.
  ok("AdaugaServerMCP", {"lipsa", "stdio", "program-care-nu-exista-nicaieri --da"});
  ASSERT_TRUE(ajungeLa("lipsa", "eroare"));
  EXPECT_NE(serverMcp("lipsa")["detalii"].get<std::string>().find("nu pot porni"),
            std::string::npos);
  // Standard error ends up in the details.
  ok("AdaugaServerMCP", {"cade", "stdio", "sh -c 'echo mesaj-de-eroare >&2; exit 3'"});
  ASSERT_TRUE(ajungeLa("cade", "eroare"));
  auto detalii = serverMcp("cade")["detalii"].get<std::string>();
  // The details hold both the exit code and what the process wrote to standard error.
  EXPECT_NE(detalii.find("codul 3"), std::string::npos) << detalii;
  EXPECT_NE(detalii.find("mesaj-de-eroare"), std::string::npos) << detalii;
}

TEST_F(McpApp, OprireaPrinComutatorSiRepornireaProgramului) {
  SARI_FARA_SERVERE();
  const std::string pidFis = acasa / "pid";
  // exec replaces the shell with node in the same process, so the pid written by echo $$ is the
  // server's own.
  auto s = ok("AdaugaServerMCP",
              {"everything", "stdio",
               "sh -c 'echo $$ > " + pidFis + "; exec node " + everything + " stdio'"});
  ASSERT_TRUE(ajungeLa("everything", "conectat"));
  const pid_t pid = citestePid(pidFis);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(traieste(pid));

  // Switching off returns the row at once as inactive, "oprit", with no tools.
  auto oprit = ok("ComutaServerMCP", {s["id"], false});
  EXPECT_EQ(oprit["activ"], false);
  EXPECT_EQ(oprit["stare"], "oprit");
  EXPECT_TRUE(oprit["unelte"].empty());
  // The process must be gone within 10 s.
  EXPECT_TRUE(asteaptaPana([&] { return !traieste(pid); }, 10s));

  ok("ComutaServerMCP", {s["id"], true});
  ASSERT_TRUE(ajungeLa("everything", "conectat"));
  const pid_t alDoilea = citestePid(pidFis);
  // Switching back on starts a new process with a new pid.
  EXPECT_NE(alDoilea, pid);

  // The program ends: the server ends with it; the next start brings it back.
  app->Oprire();
  // Stopping the bridge ends the server process with it.
  EXPECT_TRUE(asteaptaPana([&] { return !traieste(alDoilea); }, 10s));
  // porneste() starts the bridge again over the same home, and the stored active server comes up
  // by itself.
  porneste();
  ASSERT_TRUE(ajungeLa("everything", "conectat"));
  EXPECT_NE(citestePid(pidFis), alDoilea);

  // Deleting stops it first.
  const pid_t alTreilea = citestePid(pidFis);
  // StergeServerMCP answers true for a known id.
  EXPECT_EQ(ok("StergeServerMCP", Json::array({s["id"]})), true);
  EXPECT_TRUE(asteaptaPana([&] { return !traieste(alTreilea); }, 10s));
  EXPECT_TRUE(ok("ServereMCP").empty());
}

// The test starts the HTTP server itself and points the bridge at its /mcp address.
TEST_F(McpApp, StreamableHttpPeLoopback) {
  SARI_FARA_SERVERE();
  const int port = portLiber();
  std::vector<std::string> env;
  // The whole environment is copied so node keeps PATH and the rest; PORT then chooses the port.
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back("PORT=" + std::to_string(port));
  // The server listens on every interface unless told otherwise: the preload keeps it on loopback.
  env.push_back("NODE_OPTIONS=--require " + std::string(VELKORA_TESTE_MCP) + "/loopback.cjs");
  // /usr/bin/env finds node on PATH; the server's standard error goes to node.err.
  ProgramPornit node("/usr/bin/env", {"node", everything, "streamableHttp"}, env,
                     acasa / "node.err");
  // The server is ready once its standard error shows "listening".
  ASSERT_TRUE(asteaptaPana([&] { return node.erori().find("listening") != std::string::npos; }))
      << node.erori();

  ok("AdaugaServerMCP", {"web", "http", "http://127.0.0.1:" + std::to_string(port) + "/mcp"});
  ASSERT_TRUE(ajungeLa("web", "conectat")) << serverMcp("web").dump();
  server.adauga(raspunsApeluri({{"mcp__web__echo", R"({"message":"prin http"})", ""},
                                {"mcp__web__get-sum", R"({"a":40,"b":2})", ""}}));
  server.adauga(raspunsText({"gata"}));
  const auto conv = conversatie("citire", "auto");
  trimite(conv, "încearcă");
  auto r = rezultate(conv);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NE(r[0].find("prin http"), std::string::npos) << r[0];
  // get-sum with 40 and 2 gives 42.
  EXPECT_NE(r[1].find("42"), std::string::npos) << r[1];

  // A server that goes away turns the state to "eroare".
  node.opreste(SIGKILL);
  // Killing the server with SIGKILL must turn its state to "eroare".
  EXPECT_TRUE(ajungeLa("web", "eroare")) << serverMcp("web").dump();
}

TEST_F(McpApp, FilesystemPeUnDosarTemporar) {
  SARI_FARA_SERVERE();
  DosarTemporar date;
  scrieTot(date / "nota.txt", "conținut de test");
  // The folder is passed in single quotes so the command split keeps a path with spaces as one
  // word.
  ok("AdaugaServerMCP",
     {"fs", "stdio", "node " + filesystemJs + " '" + date.cale().string() + "'"});
  ASSERT_TRUE(ajungeLa("fs", "conectat")) << serverMcp("fs").dump();
  // The first call reads inside the allowed folder, the second outside it.
  server.adauga(
      raspunsApeluri({{"mcp__fs__read_text_file", Json{{"path", date / "nota.txt"}}.dump(), ""},
                      {"mcp__fs__read_text_file", Json{{"path", "/etc/hostname"}}.dump(), ""}}));
  server.adauga(raspunsText({"gata"}));
  const auto conv = conversatie("citire", "auto");
  trimite(conv, "citește");
  auto r = rezultate(conv);
  ASSERT_EQ(r.size(), 2u);
  // A file's text comes back as-is, with no marker or prefix.
  EXPECT_EQ(r[0], "conținut de test");
  // Outside its folder the server refuses, and the refusal reaches the model as an error.
  EXPECT_TRUE(r[1].starts_with("eroare: ")) << r[1];
}

// Below the bridge: time limits shortened so the waits stay short.
class McpManager : public ::testing::Test {
 protected:
  // Opens a store in a temporary folder, with no bridge above it.
  McpManager() {
    auto d = DeschideStoreLa(dosar / "velkora.db");
    store = d.store;
  }
  // Declared before store, so the folder is created first and removed only after the store is
  // released.
  DosarTemporar dosar;
  std::shared_ptr<Store> store;
};

TEST_F(McpManager, RandurileServerelorInBazaDeDate) {
  // Builds a row with just the fields these calls need.
  auto server = [](std::string id, std::string nume) {
    ServerMCP s;
    s.ID = std::move(id);
    s.Nume = std::move(nume);
    s.Tip = "stdio";
    s.Tinta = "x";
    s.Creat = Timp::Acum();
    return s;
  };
  ASSERT_TRUE(store->AdaugaServerMCP(server("1", "zeta")).ok());
  ASSERT_TRUE(store->AdaugaServerMCP(server("2", "alfa")).ok());
  // The name is unique in the table itself, not only in the bridge's check.
  EXPECT_FALSE(store->AdaugaServerMCP(server("3", "alfa")).ok());
  auto lista = store->ServereMCP();
  ASSERT_TRUE(lista.ok());
  ASSERT_EQ(lista->size(), 2u);
  // The list is sorted by name, so "alfa", added second, comes first.
  EXPECT_EQ((*lista)[0].Nume, "alfa");
  EXPECT_EQ((*lista)[1].Nume, "zeta");
  // The bool tells whether a row with that id existed.
  EXPECT_EQ(*store->ComutaServerMCP("1", false), true);
  EXPECT_EQ(*store->ComutaServerMCP("nu-e", false), false);
  // Index 1 is "zeta", the row switched off above.
  EXPECT_FALSE((*store->ServereMCP())[1].Activ);
  EXPECT_EQ(*store->StergeServerMCP("1"), true);
  // A second delete finds nothing.
  EXPECT_EQ(*store->StergeServerMCP("1"), false);
  // Reopened, the schema's migration runs again without harm.
  auto d = DeschideStoreLa(dosar / "velkora.db");
  ASSERT_TRUE(d.eroare.ok()) << d.eroare.eroare();
  // The deleted row stays gone and "alfa" remains.
  EXPECT_EQ(d.store->ServereMCP()->size(), 1u);
  // A closed store fails instead of touching the handle.
  ASSERT_TRUE(store->Inchide().ok());
  // After Inchide, reads and writes both return errors.
  EXPECT_FALSE(store->ServereMCP().ok());
  EXPECT_FALSE(store->ComutaServerMCP("2", true).ok());
}

TEST_F(McpManager, InitializareFaraRaspunsEsteEroareSiSeReporneste) {
  TermeneMCP termene;
  // The initialization limit is shortened to 1 s so the wait for failure stays short.
  termene.initializare = 1s;
  ManagerMCP m(store, {}, termene);
  // sleep never answers the initialize request.
  ASSERT_TRUE(m.Adauga("tace", "stdio", "sleep 1000").ok());
  Json s;
  ASSERT_TRUE(asteaptaPana([&] {
    // The only server is at index 0.
    s = (*m.Lista())[0];
    return s["stare"] == "eroare";
  }));
  EXPECT_NE(s["detalii"].get<std::string>().find("inițializarea"), std::string::npos) << s.dump();
  // Started again after the back-off.
  EXPECT_TRUE(asteaptaPana([&] { return (*m.Lista())[0]["stare"] == "pornire"; }, 10s));
}

TEST_F(McpManager, ServerOmoratInTimpulApeluluiDaEroareSiRevine) {
  SARI_FARA_SERVERE();
  const std::string pidFis = dosar / "pid";
  ManagerMCP m(store, {});
  ASSERT_TRUE(m.Adauga("lung", "stdio",
                       "sh -c 'echo $$ > " + pidFis + "; exec node " + everything + " stdio'")
                  .ok());
  ASSERT_TRUE(asteaptaPana([&] { return (*m.Lista())[0]["stare"] == "conectat"; }));
  const pid_t pid = citestePid(pidFis);
  std::string rezultat;
  std::thread apel([&] {
    // A long-running operation keeps the call waiting when the process is killed.
    m.Executa("mcp__lung__trigger-long-running-operation", R"({"duration":30,"steps":30})",
              rezultat);
  });
  // The pause lets the call reach the server before the kill.
  std::this_thread::sleep_for(1500ms);
  ::kill(pid, SIGKILL);
  apel.join();
  // The pending call ends with an error saying the server disconnected.
  EXPECT_TRUE(rezultat.starts_with("eroare: serverul s-a deconectat")) << rezultat;
  // Started again: a new process, connected.
  EXPECT_TRUE(asteaptaPana(
      [&] { return citestePid(pidFis) != pid && (*m.Lista())[0]["stare"] == "conectat"; }));
}

// A stopped call ends at once with the stop's text, and the server is told to drop the request
// it is still working on. The server here writes down every line it gets and never answers a
// call.
TEST_F(McpManager, OprireaTrimiteAnulareaSiIncheieApelul) {
  // The script answers only initialize and tools/list and logs each line it receives, so a
  // tools/call stays unanswered and its cancellation can be found in the log.
  const std::string script = dosar / "lent.js";
  const std::string jurnal = dosar / "primite.jsonl";
  scrieTot(script, R"js(
const fs = require('fs');
const jurnal = process.argv[2];
const trimite = (m) => process.stdout.write(JSON.stringify(m) + '\n');
require('readline').createInterface({ input: process.stdin }).on('line', (l) => {
  fs.appendFileSync(jurnal, l + '\n');
  const m = JSON.parse(l);
  if (m.method === 'initialize')
    trimite({ jsonrpc: '2.0', id: m.id, result: { protocolVersion: '2025-06-18',
      capabilities: { tools: {} }, serverInfo: { name: 'lent', version: '1' } } });
  else if (m.method === 'tools/list')
    trimite({ jsonrpc: '2.0', id: m.id, result: { tools: [{ name: 'asteapta',
      description: 'nu răspunde', inputSchema: { type: 'object' } }] } });
});
)js");
  ManagerMCP m(store, {});
  // The log file's path is the script's argument.
  ASSERT_TRUE(m.Adauga("lent", "stdio", "node " + script + " " + jurnal).ok());
  ASSERT_TRUE(asteaptaPana([&] { return (*m.Lista())[0]["stare"] == "conectat"; }))
      << (*m.Lista())[0].dump();

  // The stop signal handed to Executa.
  SemnalOprire semnal;
  std::string rezultat;
  // The call reports true even when stopped.
  std::thread apel([&] { EXPECT_TRUE(m.Executa("mcp__lent__asteapta", "{}", rezultat, &semnal)); });
  // Stays -1 until the server has logged the tools/call.
  std::int64_t idApel = -1;
  // The log is reread whole on each look.
  auto linii = [&] {
    std::vector<Json> r;
    std::ifstream f(jurnal);
    for (std::string l; std::getline(f, l);) {
      // A line still being written does not parse yet; it is read again on the next look.
      if (Json j = Json::parse(l, nullptr, false); j.is_object()) r.push_back(std::move(j));
    }
    return r;
  };
  ASSERT_TRUE(asteaptaPana([&] {
    // Takes the JSON-RPC id of the logged tools/call.
    for (const auto& l : linii())
      if (l.value("method", "") == "tools/call") idApel = l["id"].get<std::int64_t>();
    return idApel >= 0;
  }));
  // Stopping only after the server has the call means the cancellation has a request to name.
  semnal.Opreste();
  apel.join();
  // A stopped call's result is exactly the stop's text.
  EXPECT_EQ(rezultat, textOprit);
  // The cancellation notice must carry the same request id.
  EXPECT_TRUE(asteaptaPana([&] {
    for (const auto& l : linii())
      if (l.value("method", "") == "notifications/cancelled" && l["params"]["requestId"] == idApel)
        return true;
    return false;
  }));
}

}  // namespace
