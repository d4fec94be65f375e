// The desktop program.
#include <cstdlib>

#include "3d/frontend/install.h"
#include "app/kmapp.h"
#include "mfg/frontend/install.h"
#include "platform/base/registry.h"

int main(int argc, char** argv) {
  // The installation's settings lie in its data folder.
  const char* root = std::getenv("GUIROOTDIR");
  qb::regSetSystemFolder(root != nullptr && root[0] != '\0' ? root : QB_DATA_DIR);
  CKMApp app;
  InstallMfgDialogs();
  Install3DWindows();
  return qb::desk::runapplication(app, argc, argv);
}
