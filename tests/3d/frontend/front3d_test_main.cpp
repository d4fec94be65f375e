// One Qt application on the offscreen platform and one core for the 3D
// document, view and view-angle tool tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "buildpaths.h"
#include "core/model/work.h"
#include "iface/items.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // The running program's one-instance socket lives in a folder of this run.
  char folder[] = "/tmp/quorbyx-3dfront-tests-XXXXXX";
  if (mkdtemp(folder) != nullptr) setenv("XDG_RUNTIME_DIR", folder, 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  initcore();
  latedefaults();
  for (int list = 0; list < 3; ++list) iaddsearch(QB_DATA_DIR "/start", "", list, false);
  const int r = RUN_ALL_TESTS();
  for (int list = 0; list < 3; ++list) iremovesearch(QB_DATA_DIR "/start", list);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return r;
}
