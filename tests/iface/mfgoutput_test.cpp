// Manufacturing output, import tuning and the outside converter through the
// interface: board and page extents, unit factors, fixed answers.
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/fold/output3d.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "iface/documents.h"
#include "iface/fold3d.h"
#include "iface/importtuning.h"
#include "iface/mfgoutput.h"
#include "korvid/context.h"
#include "korvid/settings.h"
#include "platform/base/registry.h"

namespace {

namespace fs = std::filesystem;

// Asks the manufacturing, import and converter exports for answers on an empty document, where
// many are fixed values or zeros. SetUp makes doc_ and view_ current only while the empty document
// is built and then unbinds them, so that a test can tell whether an export leaves its document
// current. TearDown unbinds again, clears messages and setting overrides, and only then frees the
// view and the document. The converter test works on files and registry values instead and
// restores the registry folder itself.
class MfgOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    isetcurrdocview(nullptr, nullptr);
    clearmsg();
    iinitdoc(&doc_);
    iinitview_impl(&view_);
    // Current only for the two calls that build the document and set its work section. They are
    // unbound right after, which the getcurdoc checks in the tests rely on.
    setcurdoc(&doc_);
    setcurview(&view_);
    newemptydoc(&doc_, "");
    resetdocworksection(&doc_, &view_);
    setcurdoc(nullptr);
    setcurview(nullptr);
  }
  void TearDown() override {
    // Unbinds first, so the current pointers don't refer to a view and document that are about to
    // be freed.
    isetcurrdocview(nullptr, nullptr);
    clearmsg();
    clearsettingoverrides();
    freeview(&view_);
    freedoc(&doc_);
  }
  zdoc_tag doc_{};
  zview_tag view_{};
};

TEST_F(MfgOutput, BoardAndPageExtents) {
  // Filled with values other than zero, so the zeros checked below prove that the call wrote the
  // box.
  zsize_tag box{1, 2, 3, 4};
  EXPECT_EQ(igetmfgboardsize(&doc_, 2, 5, &box), 0);
  EXPECT_EQ(box.xmin, 0.0f);
  EXPECT_EQ(box.xmax, 0.0f);
  EXPECT_EQ(box.ymin, 0.0f);
  EXPECT_EQ(box.ymax, 0.0f);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(igetmfgboardsize(&doc_, 2, 5, nullptr), 0);

  char name[16] = "xxxx";
  // The page index counts from 0 and the name from 1: index 0 gives PAGE1 and index 11 gives
  // PAGE12.
  igetoutputpagerect(&doc_, 0, &box, name);
  EXPECT_STREQ(name, "PAGE1");
  // Unlike the board size call, this one leaves its document current, so the test unbinds it by
  // hand before going on.
  EXPECT_EQ(getcurdoc(), &doc_);
  isetcurrdocview(nullptr, nullptr);
  igetoutputpagerect(&doc_, 11, nullptr, name);
  EXPECT_STREQ(name, "PAGE12");
  clearmsg();

  int across = 3, down = 4;
  EXPECT_EQ(igetdiesplitrects(&doc_, 0, &box, &across, &down), 0);
  EXPECT_EQ(across + down, 0);
  EXPECT_EQ(igetdiesplitrects(&doc_, 4, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(iImport3DWithPrint(&doc_, &view_, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(iImport3DWithPrint(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(MfgOutput, ImportUnitFactors) {
  const struct {
    int code;
    float factor;
  } rows[] = {{1, 1.0f}, {2, 10.0f}, {3, 25.4f}, {0, 25.4f}, {-7, 25.4f}};
  // Codes 1 and 2 have factors of their own; 0 and the negative code get the same 25.4 as code 3,
  // so an unknown code is not an error.
  for (const auto& r : rows) EXPECT_FLOAT_EQ(iGetImportUnits(r.code), r.factor) << r.code;
}

TEST_F(MfgOutput, TheOutsideConverterIsFoundInTheDriverFolderOfItsSubkey) {
  // The process number keeps test programs that run at the same time out of each other's folders.
  const fs::path dir = fs::path(::testing::TempDir()) / ("spatial_" + std::to_string(::getpid()));
  fs::create_directories(dir / "Spatial");
  std::ofstream(dir / "Spatial" / "runSpatialExport.bat") << "rem\n";
  // A registry of its own: the test neither needs the harness's folder nor
  // shares it with the programs that run beside it.
  const char* oldreg = std::getenv("QUORBYX_REGISTRY_DIR");
  const std::string savedreg = oldreg != nullptr ? oldreg : "";
  ::setenv("QUORBYX_REGISTRY_DIR", (dir / "registry").c_str(), 1);
  qb::regReload();
  // A destructor does the restoring because a failed ASSERT returns from the test at once; code at
  // the end would be skipped and later tests would read the wrong store.
  struct restore {
    std::string saved;
    bool had;
    ~restore() {
      if (had) ::setenv("QUORBYX_REGISTRY_DIR", saved.c_str(), 1);
      else ::unsetenv("QUORBYX_REGISTRY_DIR");
      qb::regReload();
    }
  } restoreregistry{savedreg, oldreg != nullptr};
  const std::string key = "Software\\Plenor\\PlenorCad\\Spatial3D";
  // The value names the parent folder; the batch files are looked for in its Spatial folder.
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::LocalMachine, key, "DRIVERPATH", dir.string()));
  EXPECT_EQ(iisSpatialInstalled("Spatial3D", 0), 1);
  // The second argument chooses what must be there: 0 is content with runSpatialExport.bat, while
  // 1 is refused until runSpatialMeshGUI.bat exists too.
  EXPECT_EQ(iisSpatialInstalled("Spatial3D", 1), 0);
  std::ofstream(dir / "Spatial" / "runSpatialMeshGUI.bat") << "rem\n";
  EXPECT_EQ(iisSpatialInstalled("Spatial3D", 1), 1);
  // No such subkey, no subkey at all, a value that is not text, or a value
  // too long for its buffer: not installed.
  EXPECT_EQ(iisSpatialInstalled("Other", 0), 0);
  EXPECT_EQ(iisSpatialInstalled("", 0), 0);
  EXPECT_EQ(iisSpatialInstalled(nullptr, 0), 0);
  ASSERT_TRUE(qb::regSetDword(qb::RegRoot::LocalMachine, key, "DRIVERPATH", 7));
  EXPECT_EQ(iisSpatialInstalled("Spatial3D", 0), 0);
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::LocalMachine, key, "DRIVERPATH", std::string(250, 'd')));
  EXPECT_EQ(iisSpatialInstalled("Spatial3D", 0), 0);
  char buffer[256];
  // The 250 characters fit this 256 byte buffer with their terminator, which shows that the long
  // value was stored whole and that the refusal above isn't due to a failed write.
  EXPECT_EQ(readappregvalue("Spatial3D", "DRIVERPATH", buffer), 1);
  EXPECT_EQ(std::string(buffer), std::string(250, 'd'));
  qb::regDeleteKey(qb::RegRoot::LocalMachine, key);
  fs::remove_all(dir);
}

}  // namespace
