// The MCP client's rules by table: command-line splitting, the names the model sees, and the text
// a tool result gives the model.
#include <gtest/gtest.h>

#include "mcp.h"

namespace {

// A command line and the words expected from it.
struct CazComanda {
  std::string linie;
  std::vector<std::string> cuvinte;  // empty: an error is expected
};

// Splitting follows shell quoting without expansion: "$HOME", "~" and "*.txt" stay literal,
// adjacent quoted pieces join into one word, "''" gives an empty word, "#" starts a comment only
// at a word's start, a backslash-newline disappears, and an unclosed quote or a blank line is an
// error. Inside double quotes a backslash escapes a quote, backslash or dollar sign, but "\x"
// keeps both bytes.
TEST(McpReguli, ImparteComandaCaUnShellFaraExpandare) {
  const CazComanda cazuri[] = {
      {"npx -y server", {"npx", "-y", "server"}},
      {"  node   a.js  ", {"node", "a.js"}},
      {"node 'cu spatii/a.js'", {"node", "cu spatii/a.js"}},
      {R"(echo "a \"b\" \\ \$HOME \x")", {"echo", R"(a "b" \ $HOME \x)"}},
      {"echo $HOME ~ *.txt", {"echo", "$HOME", "~", "*.txt"}},
      {R"(a\ b c)", {"a b", "c"}},
      {"a'b'\"c\"d", {"abcd"}},
      {"prog ''", {"prog", ""}},
      {"prog # comentariu", {"prog"}},
      {"prog a#b", {"prog", "a#b"}},
      {"linia\\\nurmatoare", {"liniaurmatoare"}},
      {"'neinchis", {}},
      {"\"neinchis", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cazuri) {
    auto r = imparteComanda(c.linie);
    if (c.cuvinte.empty()) {
      EXPECT_FALSE(r.ok()) << c.linie;
    } else {
      // ASSERT ends the case before *r is read from a failed result.
      ASSERT_TRUE(r.ok()) << c.linie << ": " << r.eroare();
      EXPECT_EQ(*r, c.cuvinte) << c.linie;
    }
  }
}

// Names are "mcp__" + server + "__" + tool with disallowed characters turned to '_'; folosite
// collects every name returned, so a clash, even one made by that replacement as "read.file"
// becoming "read_file", takes the next free number.
TEST(McpReguli, NumeleUneltelorPentruModel) {
  std::set<std::string> folosite;
  EXPECT_EQ(numeUnealtaMCP("fs", "read_file", folosite), "mcp__fs__read_file");
  EXPECT_EQ(numeUnealtaMCP("fs", "get.sum ă/b", folosite), "mcp__fs__get_sum___b");
  // A clash is numbered, and the numbering keeps counting.
  EXPECT_EQ(numeUnealtaMCP("fs", "read_file", folosite), "mcp__fs__read_file_2");
  EXPECT_EQ(numeUnealtaMCP("fs", "read.file", folosite), "mcp__fs__read_file_3");
  // Long names are cut to 64 bytes, the numbered ones too.
  const std::string lung(80, 'x');
  const std::string primul = numeUnealtaMCP("s", lung, folosite);
  EXPECT_EQ(primul.size(), 64u);
  // The 8-byte prefix leaves 56 bytes for the tool name.
  EXPECT_EQ(primul, "mcp__s__" + std::string(56, 'x'));
  const std::string alDoilea = numeUnealtaMCP("s", lung, folosite);
  EXPECT_EQ(alDoilea.size(), 64u);
  // The numbered name is still 64 bytes, its suffix taking the place of the cut name's end.
  EXPECT_TRUE(alDoilea.ends_with("_2")) << alDoilea;
  // Six names were returned, so the set holds six.
  EXPECT_EQ(folosite.size(), 6u);
}

// Thousands are grouped with dots.
TEST(McpReguli, NumarCuPuncte) {
  const std::pair<uint64_t, std::string> cazuri[] = {
      {0, "0"}, {999, "999"}, {1000, "1.000"}, {1234, "1.234"}, {1234567, "1.234.567"}};
  for (const auto& [n, text] : cazuri) EXPECT_EQ(numarCuPuncte(n), text);
}

struct CazRezultat {
  const char* nume;
  const char* json;
  const char* text;
};

// Text items join with newlines; images, audio and binary resources become markers with the
// decoded byte count, e.g. the 4 base64 characters "AAAA" are 3 bytes. Structured content is used
// only without text, "isError" prefixes "eroare: ", unknown items are skipped, and a null result
// is itself an error text.
TEST(McpReguli, TextulRezultatului) {
  const CazRezultat cazuri[] = {
      {"texte", R"({"content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]})", "a\nb"},
      {"imagine", R"({"content":[{"type":"image","mimeType":"image/png","data":"iVBORw0KGgo="}]})",
       "[imagine image/png, 8 octeți, omisă]"},
      {"sunet", R"({"content":[{"type":"audio","mimeType":"audio/wav","data":"AAAA"}]})",
       "[sunet audio/wav, 3 octeți, omis]"},
      {"legatura", R"({"content":[{"type":"resource_link","uri":"file:///a.txt","name":"a.txt"}]})",
       "a.txt (file:///a.txt)"},
      {"resursa text",
       R"({"content":[{"type":"resource","resource":{"uri":"x://1","text":"continut"}}]})",
       "continut"},
      {"resursa binara",
       R"({"content":[{"type":"resource","resource":{"uri":"x://1","mimeType":"application/gzip","blob":"AAAA"}}]})",
       "[resursă x://1, application/gzip, 3 octeți, omisă]"},
      {"structurat fara text", R"({"content":[],"structuredContent":{"suma":3}})", R"({"suma":3})"},
      {"structurat cu text",
       R"({"content":[{"type":"text","text":"3"}],"structuredContent":{"suma":3}})", "3"},
      {"eroare", R"({"content":[{"type":"text","text":"nu merge"}],"isError":true})",
       "eroare: nu merge"},
      {"element necunoscut", R"({"content":[{"type":"video"},{"type":"text","text":"t"}]})", "t"},
      {"fara rezultat", "null", "eroare: răspuns fără rezultat de la server"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(textRezultatMCP(citesteJson(c.json)), c.text) << c.nume;
}

// Only the listed protocol versions pass; any other string, empty included, fails.
TEST(McpReguli, VersiuniAcceptate) {
  for (const char* v : {"2025-11-25", "2025-06-18", "2025-03-26"})
    EXPECT_TRUE(versiuneAcceptata(v)) << v;
  for (const char* v : {"2024-11-05", "", "2025-11-26"}) EXPECT_FALSE(versiuneAcceptata(v)) << v;
}

}  // namespace
