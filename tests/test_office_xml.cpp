// The quick XML scanner beside expat: whatever it reads must reach the handlers exactly as expat
// delivers it (names, namespaces, attribute values, decoded text), and on anything else it must
// give up rather than read it differently. Checked on a table of cases and on many damaged
// copies of real workbook parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "office_intern.h"

namespace {

// Writes every event as a line; adjacent pieces of text are joined (expat splits them freely).
class Jurnal : public CititorXml {
 public:
  std::string urma;

 protected:
  void inceput(std::string_view nume, const std::vector<AtributXml>& atribute) override {
    inchideText();
    urma += "<" + std::string(nume);
    for (const auto& a : atribute)
      urma += " {" + std::string(a.spatiu) + "}" + std::string(a.nume) + "=[" +
              std::string(a.valoare) + "]";
    urma += ">\n";
  }
  void sfarsit(std::string_view nume) override {
    inchideText();
    urma += "</" + std::string(nume) + ">\n";
  }
  void text(std::string_view bucata) override {
    if (!inText_) urma += "T[";
    inText_ = true;
    urma += bucata;
  }

 private:
  void inchideText() {
    if (inText_) urma += "]\n";
    inText_ = false;
  }
  bool inText_ = false;
};

struct Comparatie {
  bool rapid = false;  // the quick scanner read it all
  std::string eroare;  // empty when both agree
};

Comparatie compara(const std::string& xml) {
  Jurnal rapid, expat;
  Comparatie c;
  c.rapid = citesteSimplu(xml, rapid);
  const auto sfarsit = expat.citeste(xml);  // Jurnal cannot start over: expat alone
  if (!c.rapid) return c;
  if (sfarsit != CititorXml::Sfarsit::complet) {
    c.eroare = "citit de scanerul rapid, dar malformat pentru expat";
  } else if (rapid.urma != expat.urma) {
    c.eroare = "rapid:\n" + rapid.urma + "expat:\n" + expat.urma;
  }
  return c;
}

const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";

TEST(ScanerXml, CitesteCaExpatSauRenunta) {
  struct Caz {
    std::string xml;
    bool rapid;  // whether the quick scanner is expected to read it
  };
  const std::vector<Caz> cazuri = {
      {R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
       "\n<a " +
           ns + R"(><b r="A1" t='s'>x &amp; y &lt;&gt;&quot;&apos; &#65;&#x219;&#x1F600;</b></a>)",
       true},
      {"<a><b/><c></c >\n\t</a>\n", true},
      {R"(<a xmlns:r="urn:r"><b r:id="rId1" name="x" xml:space="preserve"> ă î </b></a>)", true},
      {R"(<p:a xmlns:p="urn:p"><p:b xmlns:p="urn:q" p:x="1"/><p:c/></p:a>)", true},
      {R"(<a x = "1"  y='>' />)", true},
      {"<a>]] ></a>", true},
      {"<a>&#13;&#9;</a>", true},
      {"<?xml version='1.0'?><a/>", true},
      // Given up on, or malformed: expat decides.
      {"<a>]]></a>", false},
      {"<a>\r\n</a>", false},
      {"<a><!-- note --></a>", false},
      {"<a><![CDATA[x]]></a>", false},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", false},
      {"<?xml version=\"1.1\"?><a/>", false},
      {"<!DOCTYPE a><a/>", false},
      {"<a>&nbsp;</a>", false},
      {"<a>&#0;</a>", false},
      {"<a>&#xD800;</a>", false},
      {"<a>&#x110000;</a>", false},
      {"<a>&#X41;</a>", false},
      {"<a>&amp</a>", false},
      {"<a>\x01</a>", false},
      {"<a>\xC3</a>", false},
      {"<a>\xC0\xAF</a>", false},
      {"<a>\xED\xA0\x80</a>", false},
      {"<a>\xEF\xBF\xBE</a>", false},
      {"<a x=\"\xFF\"/>", false},
      {"<a x=\"a&amp;b\"/>", false},
      {"<a x=\"a\nb\"/>", false},
      {"<a x=\"1\"y=\"2\"/>", false},
      {"<a x=\"1\" x=\"2\"/>", false},
      {R"(<a xmlns:r="urn:r" r:id="1" id="2"/>)", false},
      {R"(<a xmlns:p="urn:p" xmlns:q="urn:p" p:x="1" q:x="2"/>)", false},
      {"<p:a/>", false},
      {R"(<a xmlns:p=""/>)", false},
      {R"(<a xmlns:xml="urn:x"/>)", false},
      {"<a><b></a></b>", false},
      {"<a>", false},
      {"<a/><b/>", false},
      {"<a/>x", false},
      {"x<a/>", false},
      {"", false},
      {"<ă/>", false},
      {"<a:b:c/>", false},
      {"\xEF\xBB\xBF<a/>", false},
      {"<a><?pi x?></a>", false},
  };
  for (const auto& caz : cazuri) {
    const auto c = compara(caz.xml);
    EXPECT_EQ(c.eroare, "") << caz.xml;
    EXPECT_EQ(c.rapid, caz.rapid) << caz.xml;
  }
}

// Damaged copies of real parts: a byte removed, replaced or doubled at many places, each read
// by both; wherever the quick scanner reads one to the end, expat must read the same.
TEST(ScanerXml, PartiStricateCitesteCaExpatSauRenunta) {
  const auto cale =
      (std::filesystem::path(__FILE__).parent_path() / "fixtures/office/registru.xlsx").string();
  auto arhiva = deschideZip(cale);
  ASSERT_TRUE(arhiva.ok()) << arhiva.eroare();
  std::vector<std::string> parti;
  for (const char* nume : {"xl/worksheets/sheet2.xml", "xl/workbook.xml", "xl/sharedStrings.xml"}) {
    if (auto p = continutZip(arhiva->get(), nume); p.ok()) parti.push_back(*p);
  }
  parti.push_back(R"(<sst xmlns="urn:s"><si><t xml:space="preserve"> a &amp; b </t></si>)"
                  R"(<si><r><t>x</t></r><r><rPr><b/></rPr><t>y&#x21;</t></r></si></sst>)");
  ASSERT_GE(parti.size(), 2u);

  const std::vector<std::string> inlocuiri = {"<",
                                              ">",
                                              "&",
                                              ";",
                                              "\"",
                                              "'",
                                              "/",
                                              ":",
                                              "=",
                                              "!",
                                              "?",
                                              " ",
                                              "\r",
                                              "]",
                                              "\xC3",
                                              "\x80",
                                              "x",
                                              "#",
                                              std::string(1, '\0')};
  std::mt19937 aleator(7);
  int citite = 0, cazuri = 0;
  for (const auto& parte : parti) {
    ASSERT_EQ(compara(parte).eroare, "");
    EXPECT_TRUE(compara(parte).rapid) << parte.substr(0, 200);
    for (int i = 0; i < 1500; ++i) {
      std::string s = parte;
      const std::size_t poz = aleator() % s.size();
      switch (aleator() % 3) {
        case 0:
          s.erase(poz, 1);
          break;
        case 1:
          s.replace(poz, 1, inlocuiri[aleator() % inlocuiri.size()]);
          break;
        default:
          s.insert(poz, 1, s[poz]);
      }
      const auto c = compara(s);
      ++cazuri;
      citite += c.rapid;
      ASSERT_EQ(c.eroare, "") << "la octetul " << poz << " din:\n" << s.substr(0, 400);
    }
  }
  // Most damage falls inside text or values and leaves the document readable by both.
  EXPECT_GT(citite, cazuri / 10);
}

}  // namespace
