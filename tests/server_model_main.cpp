// velkora-model-fals: the fake model server as a program, for end-to-end tests of the page.
//
//   velkora-model-fals [--port N]
//
// Listens on 127.0.0.1 (port N, or a free port) and prints one line to standard output,
// "http://127.0.0.1:PORT", once it accepts connections. Runs until SIGTERM or SIGINT.
//
// "/v1/models" lists one model, "model-fals". "/v1/chat/completions" picks its answer from the
// text of the last "user" message of the request, checked in this order:
//
//   contains "eroare"         status 500 with the body "eroare simulata de model"
//   contains "html"           streams literal HTML as visible text:
//                             "<b>îngroșat</b> <script>alert(1)</script> <img src=x
//                             onerror=alert(2)>"
//   contains "scrie CALE CONTINUT"
//                             first request of the answer: a call to "scrie_fisier" with
//                             {"cale": CALE, "continut": CONTINUT} (CALE is the word after
//                             "scrie ", CONTINUT everything after it, up to the end of the line);
//                             once the history holds that call's result, the text
//                             "Am terminat: " followed by the result
//   contains "ruleaza CMD"    the same with a call to "ruleaza" {"comanda": CMD} (CMD is the rest
//                             of the line after "ruleaza ")
//   contains "text lung"      one piece of about 100 KB: 16383 letters "a", an emoji, then
//                             lines "rândul N — șir de probă" (N from 0), and "SFÂRȘIT" last
//   contains "gandire"        thinking pieces, then the text "Gata." and nothing else
//   contains "raspuns lent"   the text "Încep un răspuns lung…" in two pieces, then the stream
//                             stays open without another piece until the client closes it (or
//                             a minute passes)
//   anything else             first request: two reasoning pieces, a call to "listeaza" with
//                             {"cale": "."}; once the history holds a tool result: a think
//                             section inside the content (dropped when thinking is off), then
//                             the text "Am găsit fișierele." in three pieces, usage 12 + 30
//
// Every answer streams the way a llama.cpp server does ("data: " chunks, "[DONE]" at the end).
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "util/server_model.h"

namespace {

// The text of the last "user" message and whether a tool result follows it.
struct Istoric {
  std::string ultimUtilizator;
  std::string rezultat;  // the content of the last "tool" message after it
  bool areRezultat = false;
};

Istoric citesteIstoric(const std::string& corp) {
  Istoric i;
  Json j = citesteJson(corp);
  if (j.is_discarded() || !j.is_object() || !j.contains("messages") || !j["messages"].is_array())
    return i;
  for (const auto& m : j["messages"]) {
    if (!m.is_object()) continue;
    std::string rol = m.value("role", "");
    std::string continut = m.contains("content") && m["content"].is_string()
                               ? m["content"].get<std::string>()
                               : std::string();
    if (rol == "user") {
      i.ultimUtilizator = continut;
      i.areRezultat = false;
      i.rezultat.clear();
    } else if (rol == "tool") {
      i.areRezultat = true;
      i.rezultat = continut;
    }
  }
  return i;
}

// The rest of the line after the word `cuvant` in `text` (a whole word: "descrie " does not
// count as "scrie "); nullopt when it is absent.
std::optional<std::string> dupa(const std::string& text, std::string_view cuvant) {
  auto poz = text.find(cuvant);
  while (poz != std::string::npos && poz > 0 && text[poz - 1] != ' ' && text[poz - 1] != '\n')
    poz = text.find(cuvant, poz + 1);
  if (poz == std::string::npos) return std::nullopt;
  std::string rest = text.substr(poz + cuvant.size());
  if (auto nl = rest.find('\n'); nl != std::string::npos) rest.resize(nl);
  return rest;
}

RaspunsModel finalDupaUnealta(const Istoric& i) {
  return raspunsText({"Am terminat: ", i.rezultat}, 10, 5);
}

// The emoji's two UTF-16 halves sit at units 16383 and 16384 of the text.
std::string textLung() {
  std::string t(16383, 'a');
  t += "😀";
  for (int i = 0; t.size() < 100000; ++i) t += "\nrândul " + std::to_string(i) + " — șir de probă";
  return t + "\nSFÂRȘIT";
}

RaspunsModel raspunde(const CerereModel& c) {
  Istoric i = citesteIstoric(c.corp);
  const std::string& t = i.ultimUtilizator;
  if (t.find("eroare") != std::string::npos) return raspunsStatus(500, "eroare simulata de model");
  if (t.find("html") != std::string::npos) {
    return raspunsText(
        {"<b>îngroșat</b> ", "<script>alert(1)</script> ", "<img src=x onerror=alert(2)>"});
  }
  if (auto s = dupa(t, "scrie ")) {
    if (i.areRezultat) return finalDupaUnealta(i);
    std::string cale = *s, continut;
    if (auto sp = s->find(' '); sp != std::string::npos) {
      cale = s->substr(0, sp);
      continut = s->substr(sp + 1);
    }
    return raspunsApeluri(
        {{"scrie_fisier", jsonText(Json{{"cale", cale}, {"continut", continut}}), ""}});
  }
  if (auto s = dupa(t, "ruleaza ")) {
    if (i.areRezultat) return finalDupaUnealta(i);
    return raspunsApeluri({{"ruleaza", jsonText(Json{{"comanda", *s}}), ""}});
  }
  if (t.find("text lung") != std::string::npos) return raspunsText({textLung()});
  if (t.find("raspuns lent") != std::string::npos) {
    RaspunsModel r;
    r.bucati = {flux::rol(), flux::text("Încep un "), flux::text("răspuns lung…")};
    r.tineDeschis = true;
    return r;
  }
  if (t.find("gandire") != std::string::npos) {
    RaspunsModel r;
    r.bucati = {flux::rol(),
                flux::gandire("Mă gândesc"),
                flux::gandire(" la întrebare."),
                flux::text("Gata."),
                flux::sfarsit(),
                flux::done()};
    return r;
  }
  if (!i.areRezultat) {
    RaspunsModel r;
    r.bucati = {flux::rol(),
                flux::gandire("Caut "),
                flux::gandire("fișierele."),
                flux::apeluri({{0, "call_listeaza", "listeaza", ""}}),
                flux::apeluri({{0, "", "", "{\"cale\":"}}),
                flux::apeluri({{0, "", "", "\".\"}"}}),
                flux::sfarsit("tool_calls"),
                flux::done()};
    return r;
  }
  RaspunsModel r;
  r.bucati = {flux::rol(),
              flux::text("<think>ascuns"),
              flux::text("</think>Am "),
              flux::text("găsit "),
              flux::text("fișierele."),
              flux::sfarsit(),
              flux::usage(12, 30),
              flux::done()};
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "folosire: velkora-model-fals [--port N]\n");
      return 2;
    }
  }
  // The signals are waited for below instead of being handled asynchronously.
  sigset_t semnale;
  sigemptyset(&semnale);
  sigaddset(&semnale, SIGTERM);
  sigaddset(&semnale, SIGINT);
  pthread_sigmask(SIG_BLOCK, &semnale, nullptr);

  ServerModel server(port);
  server.laCerere(raspunde);
  std::printf("%s\n", server.adresa().c_str());
  std::fflush(stdout);

  int semnal = 0;
  sigwait(&semnale, &semnal);
  return 0;
}
