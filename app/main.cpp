// The desktop program.
#include "app/kmapp.h"

int main(int argc, char** argv) {
  CKMApp app;
  return qb::desk::runapplication(app, argc, argv);
}
