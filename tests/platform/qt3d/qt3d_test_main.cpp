// One Qt application and one started core for the tests that put the 3D
// renderer's frames into desktop windows.
#include <gtest/gtest.h>

#include <QApplication>

#include "3d/render/pipeline.h"
#include "core/fold/render3d.h"
#include "core/model/work.h"
#include "korvid/startup.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  initcore();
  latedefaults();
  const int rc = RUN_ALL_TESTS();
  iClose3DdisplayLists_impl();
  iend_impl();
  return rc;
}
