// One Qt application on the offscreen platform and one core for the whole
// program; the one-instance socket lives in a folder of this run alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "buildpaths.h"
#include "core/model/work.h"
#include "iface/items.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  char folder[] = "/tmp/quorbyx-tools-tests-XXXXXX";
  const bool made = mkdtemp(folder) != nullptr;
  if (made) setenv("XDG_RUNTIME_DIR", folder, 1);
  // Run outside ctest, the tools still read settings of their own (never
  // the user's: snap modes and defaults would differ) and the
  // installation's data.
  if (made && std::getenv("QUORBYX_REGISTRY_DIR") == nullptr) {
    const std::string registry = std::string(folder) + "/registry";
    std::error_code made_ec;
    std::filesystem::create_directories(registry, made_ec);
    setenv("QUORBYX_REGISTRY_DIR", registry.c_str(), 1);
  }
  // The tests save their pictures here, in whatever order they run.
  std::error_code outdir_ec;
  std::filesystem::create_directories(QB_TEST_OUTPUT_DIR, outdir_ec);
  setenv("GUIROOTDIR", QB_DATA_DIR, 0);
  setenv("INTSEARCH", QB_DATA_DIR "/start", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  initcore();
  latedefaults();
  // The installation's command files on the search lists, as the program's
  // start-up puts them there.
  for (int list = 0; list < 3; ++list) iaddsearch(QB_DATA_DIR "/start", "", list, false);
  const int r = RUN_ALL_TESTS();
  for (int list = 0; list < 3; ++list) iremovesearch(QB_DATA_DIR "/start", list);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return r;
}
