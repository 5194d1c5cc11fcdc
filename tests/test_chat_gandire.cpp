// The thinking filter, piece by piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat.h"

namespace {

// Tests a streaming filter that, going by these cases, removes exact lowercase <think>…</think>
// sections from text arriving in pieces. Each Caz gives the pieces, the output expected from each
// filtreaza call, and the filter's state after the last piece. That state is `inauntru`, meaning a
// section is still open, and `rest`, a held-back tail that might start a tag. A second test checks
// that the visible text comes out the same however the input is split.
struct Caz {
  std::string nume;
  std::vector<std::string> bucati;
  std::vector<std::string> asteptat;  // what each call returns
  bool inauntruLaFinal;
  std::string restLaFinal;
  Caz(std::string n, std::vector<std::string> b, std::vector<std::string> a, bool i = false,
      std::string r = "")
      : nume(std::move(n)),
        bucati(std::move(b)),
        asteptat(std::move(a)),
        inauntruLaFinal(i),
        restLaFinal(std::move(r)) {}
};

TEST(FiltruGandire, Cazuri) {
  // Example case: "<think" returns "" because all six bytes could still become a tag; the next
  // piece "x" rules that out, so "<thinkx" is released together.
  const std::vector<Caz> cazuri = {
      {"tagurile taiate in patru bucati",
       {"<thi", "nk>gand", "</th", "ink>vizibil"},
       {"", "", "", "vizibil"}},
      {"un < singur la final este retinut apoi eliberat", {"a <", "b"}, {"a ", "<b"}, false, ""},
      {"sase octeti din <think> apoi altceva", {"<think", "x"}, {"", "<thinkx"}},
      {"mai multe sectiuni intr-o bucata",
       {"unu<think>a</think>doi<think>b</think>trei"},
       {"unudoitrei"}},
      {"</think> in afara este text", {"a</think>b"}, {"a</think>b"}},
      {"<think> in sectiune nu schimba nimic", {"<think>x<think>y", "z</think>w"}, {"", "w"}},
      {"sapte octeti din </think> apoi ultimul", {"<think>abc</think", ">"}, {"", ""}, false, ""},
      {"majuscule si spatii sunt text",
       {"<THINK>a</THINK>< think>b"},
       {"<THINK>a</THINK>< think>b"}},
      {"sectiune neinchisa retine coada tagului", {"<think>abc</thi"}, {""}, true, "</thi"},
      {"text simplu trece", {"Bună ", "ziua"}, {"Bună ", "ziua"}},
      {"o sectiune peste multe bucati",
       {"x<th", "ink>", "a", "b", "</", "think", ">y"},
       {"x", "", "", "", "", "", "y"}},
      {"tag intreg la final, nimic retinut", {"a<think>"}, {"a"}, true, ""},
      {"<<think> pastreaza primul <", {"<", "<think>x</think>!"}, {"", "<!"}},
  };
  for (const auto& caz : cazuri) {
    SCOPED_TRACE(caz.nume);
    // A fresh filter per case, since `inauntru` and `rest` carry over from one call to the next.
    filtruGandire f;
    // Guards the loop below, which indexes asteptat with the same i as bucati.
    ASSERT_EQ(caz.bucati.size(), caz.asteptat.size());
    for (std::size_t i = 0; i < caz.bucati.size(); ++i) {
      EXPECT_EQ(f.filtreaza(caz.bucati[i]), caz.asteptat[i]) << "bucata " << i;
    }
    EXPECT_EQ(f.inauntru, caz.inauntruLaFinal);
    EXPECT_EQ(f.rest, caz.restLaFinal);
  }
}

// Whatever the split, the visible text (with a held-back tail outside a section released at the
// end, as the step does) is the same.
TEST(FiltruGandire, TextulVizibilNuDepindeDeImpartire) {
  const std::vector<std::pair<std::string, std::string>> intrari = {
      {"Salut <think>ascuns</think>lume <think>iar</think>!<", "Salut lume !<"},
      {"<think><think></think></think>a<thin", "</think>a<thin"},
      {"ă<think>ș</think>î</thinkx<think", "ăî</thinkx<think"},
  };
  for (const auto& [text, vizibil] : intrari) {
    SCOPED_TRACE(text);
    // Every split into two pieces and into single bytes.
    for (std::size_t taietura = 0; taietura <= text.size(); ++taietura) {
      filtruGandire f;
      // A cut at 0 makes the first piece empty, and a cut at text.size() makes the second one
      // empty.
      std::string iesire = f.filtreaza(text.substr(0, taietura));
      iesire += f.filtreaza(text.substr(taietura));
      // A held tail outside a section is visible text and is appended here. For example, the final
      // "<" of "…!<" is held and then appended; inside a section the tail belongs to the hidden
      // part and is dropped.
      if (!f.inauntru) iesire += f.rest;
      EXPECT_EQ(iesire, vizibil) << "taietura la " << taietura;
    }
    filtruGandire f;
    std::string iesire;
    // Single bytes also split multi-byte UTF-8 letters such as "ă", and the result must still
    // match.
    for (char c : text) iesire += f.filtreaza(std::string(1, c));
    if (!f.inauntru) iesire += f.rest;
    EXPECT_EQ(iesire, vizibil);
  }
}

}  // namespace
