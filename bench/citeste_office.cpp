// citeste_office <fisier>: prints CitesteOffice of the file, one whole read as a process, for
// bench/bench_office.sh to set beside pandoc and openpyxl. It links only the readers, and
// libstdc++ statically: what is timed is the reading, not a dynamic loader binding thousands of
// symbols of libraries this one-shot program never calls (the app pays that once, at start-up).
#include <cstdio>
#include <string>

#include "office.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("folosire: citeste_office <fisier>\n", stderr);
    return 2;
  }
  const std::string text = CitesteOffice(argv[1]);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
