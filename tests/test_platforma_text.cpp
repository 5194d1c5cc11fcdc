#include <gtest/gtest.h>

#include "platforma/text.h"

TEST(Text, Utf8StrictRespingeFormeSupralungiSurogateSauPreaMari) {
  struct Caz {
    std::string text;
    bool valid;
  } cazuri[] = {
      {"abc", true},
      {"ăîșțâ", true},
      {"\xC0\xAF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"\xF0\x9F\x98\x80", true},
      {"\xE2\x82", false},
      {"", true},
  };
  for (const auto& c : cazuri) EXPECT_EQ(esteUtf8(c.text), c.valid) << c.text;
}

TEST(Text, ReparaInlocuiesteFiecareOctetGresit) {
  EXPECT_EQ(reparaUtf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(jsonText(Json("x\xC3")), "\"x\xEF\xBF\xBD\"");
}

TEST(Text, TaieSpatiileUnicode) {
  EXPECT_EQ(taieSpatii("\xC2\xA0 \t ab c\xE3\x80\x80\n"), "ab c");
  EXPECT_TRUE(doarSpatii("\xE2\x80\xAF \r"));
  EXPECT_FALSE(doarSpatii("\xE2\x80\x8B"));  // zero-width space is not white space
}

TEST(Text, NumarareaSiTaiereaPeCaractere) {
  EXPECT_EQ(nrCaractere("ășț"), 3u);
  EXPECT_EQ(primeleCaractere("ășțx", 2), "ăș");
  EXPECT_EQ(scurteaza("abcdef", 3, "…"), "abc…");
  EXPECT_EQ(scurteaza("abc", 3, "…"), "abc");
}

TEST(Text, UuidEsteVersiunea4) {
  const std::string u = uuidNou();
  ASSERT_EQ(u.size(), 36u);
  EXPECT_EQ(u[14], '4');
  EXPECT_NE(u, uuidNou());
}
