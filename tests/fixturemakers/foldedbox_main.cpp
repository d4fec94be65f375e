// Writes the fixture box, folded, as a 3D document for the desktop
// journeys, which have no console verb to fold a design with.
// Usage: foldedbox FOLDER KORVID; prints the path of FOLDER/box.Q3D.
#include <cstdio>
#include <string>

#include "../3d/foldedbox.h"
#include "core/model/work.h"
#include "korvid/startup.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER KORVID\n", argv[0]);
    return 2;
  }
  initcore();
  latedefaults();
  std::string why;
  const std::filesystem::path made = qbtest::makefoldedbox(argv[1], argv[2], &why);
  iend_impl();
  if (made.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  std::printf("%s\n", made.string().c_str());
  return 0;
}
