// The usage text both programs print for --help and after a bad argument.
#include <gtest/gtest.h>

#include "platforma/argumente.h"

TEST(Argumente, FolosireaAreSintaxaDescriereaSiOptiunileAliniate) {
  struct Caz {
    Informativ info;
    std::string asteptat;
  };
  // Descriptions start two spaces after the longest option, --version, so --help and --port N are
  // padded to its nine characters. An extra option is listed first, both in the synopsis and in
  // the option list.
  const Caz cazuri[] = {
      {{"velkora", "1.0", "Deschide fereastra."},
       "folosire: velkora [--help | --version]\n"
       "Deschide fereastra.\n"
       "\n"
       "  --help     arată acest text și iese\n"
       "  --version  arată versiunea și iese\n"},
      {{"velkora-web", "1.0", "Servește pagina.", "--port N", "portul ascultat"},
       "folosire: velkora-web [--port N | --help | --version]\n"
       "Servește pagina.\n"
       "\n"
       "  --port N   portul ascultat\n"
       "  --help     arată acest text și iese\n"
       "  --version  arată versiunea și iese\n"},
  };
  for (const auto& c : cazuri) EXPECT_EQ(folosire(c.info), c.asteptat) << c.info.program;
}
