// The desktop program.
#include <QApplication>

#include <cstdlib>
#include <string>

#include "3d/frontend/install.h"
#include "3d/render/foldmodelservices.h"
#include "app/kmapp.h"
#include "korvid/settings.h"
#include "mfg/frontend/install.h"
#include "platform/base/registry.h"

int main(int argc, char** argv) {
  // The installation's settings lie in its data folder.
  const char* root = std::getenv("GUIROOTDIR");
  const std::string folder = root != nullptr && root[0] != '\0' ? root : QB_DATA_DIR;
  qb::regSetSystemFolder(folder);
  // The core's messages are told in the installation's words unless a
  // setting names another message file: without one only their codes show.
  setproductkey(kProductKeyPath);
  if (getenvsetting("ERRORFILE")[0] == '\0') setsettingoverride("ERRORFILE", (folder + "/messages.txt").c_str());
  defaultinstallsearch(folder);
  // The toolkit is made first so that it outlives the application: a run
  // that ends during start-up still has its windows when the application
  // goes, and they can only be taken down while the toolkit is there.
  QApplication toolkit(argc, argv);
  CKMApp app;
  InstallMfgDialogs();
  Install3DWindows();
  const int result = qb::desk::runapplication(app, argc, argv);
  // The 3D code's growable scratch arrays are the process's own: they go
  // once no window draws any more.
  free3dscratch();
  return result;
}
