// A front end's whole round through the exports: start the core, make a
// design, bind a view, draw, save, release everything, open the file again
// and paint it into a window without a screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/docstreams.h"
#include "iface/documents.h"
#include "iface/init.h"
#include "iface/outputsections.h"
#include "iface/runcommand.h"
#include "iface/viewpaint.h"
#include "iface/workspace.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "korvid/settings.h"
#include "korvid/startup.h"
#include "platform/base/rasterdc.h"
#include "platform/base/registry.h"

namespace {

// Runs the exported start, document, view, save, restore and paint calls in the order a front end
// needs them, inside a temporary folder with a registry store of its own. SetUp ends the running
// core so that a test can start one itself, and TearDown ends that one and brings the program's
// own core back. A design travels from iinit through icreatenewdes, a drawing command and
// isavedesign to a file, and from there through irestore to a painted raster. The global gifacemsg
// carries the error code between the steps, with a blank first character when there is none.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it must be writable and can't be a string
    // literal.
    char tmpl[] = "/tmp/ifacelifeXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    // The program's own store comes back afterwards, for the tests that follow.
    const char* was = std::getenv("QUORBYX_REGISTRY_DIR");
    // An unset variable is remembered as an empty string, and TearDown unsets it again in that
    // case. The value is copied because the setenv below may invalidate the pointer from getenv.
    oldregistry_ = was != nullptr ? was : "";
    setenv("QUORBYX_REGISTRY_DIR", dir_.c_str(), 1);
    // The store has to be read again after the variable changes, here and in TearDown, or the
    // entries of the former folder would stay in use.
    qb::regReload();
    clearsettingoverrides();
    unsetenv("INTSEARCH");
    setenv("GUIROOTDIR", "/opt/x", 1);
    // Creates an empty startup file. The relative name lands in the temporary folder because the
    // current folder was changed above.
    std::ofstream("QORVELSTARTUP") << "";
    // The program's own core makes way for the front end's start.
    if (gwork != nullptr) iend_impl();
  }
  void TearDown() override {
    // A test whose start failed, or that made none, may leave gwork null, so there is nothing to
    // end then.
    if (gwork != nullptr) iend_impl();
    unsetenv("GUIROOTDIR");
    initcore();
    latedefaults();
    // The temporary folder must stop being the current one before it is removed below, or later
    // tests would run in a folder that no longer exists.
    std::filesystem::current_path(old_);
    if (oldregistry_.empty())
      unsetenv("QUORBYX_REGISTRY_DIR");
    else
      setenv("QUORBYX_REGISTRY_DIR", oldregistry_.c_str(), 1);
    qb::regReload();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::filesystem::path old_;
  std::string oldregistry_;
};

// Asks for the numbers 1 to 30000 in turn, so the line with the lowest number found wins; sections
// and other kinds of item are passed over. The item still belongs to the tree and must not be used
// after its document is destroyed. Without a line the result is nullptr.
const zlineitem* firstline(zitemtree* section) {
  for (int n = 1; n <= 30000; ++n) {
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    if (node != nullptr && node->kind == TREE_LEAF && node->item->type == ITEM_LINE) return asline(node->item);
  }
  return nullptr;
}

TEST_F(Lifecycle, StartDrawSaveReleaseRestoreAndPaint) {
  ASSERT_EQ(iinit("7.2.5en"), 1) << std::string(gifacemsg, 6);
  // The version is major times 100 plus minor: "7.2.5en" gives 7 * 100 + 2 = 702, and the rest of
  // the text doesn't show in it.
  EXPECT_EQ(gwork->version, 702);
  const std::string path = dir_ + "/ROUND.QRD";
  {
    zdoc_tag doc{};
    zview_tag view{};
    iinitdoc(&doc);
    icreatenewdes(&doc, iinitview(&view));
    ASSERT_NE(doc.rootsection, nullptr);
    EXPECT_NE(findsubsection(doc.rootsection, "S"), nullptr);
    // The skeleton: a blank top header, the two axis lines, S:D and S:U:U1.
    ASSERT_NE(doc.rootsection->header, nullptr);
    EXPECT_EQ(std::string(doc.rootsection->header->name, 10), std::string(10, ' '));
    std::vector<int> numbers;
    foreachsectionentry(doc.rootsection, [&](zitemtree* n) { numbers.push_back(n->firstnum); });
    EXPECT_EQ(numbers, std::vector<int>({10, 20, 100}));
    EXPECT_NE(findsection(&doc, doc.rootsection, "S:D"), nullptr);
    EXPECT_NE(findsection(&doc, doc.rootsection, "S:U:U1"), nullptr);
    clearmsg();
    iinitdocview(&doc, &view);
    // This line to (100, 0) is what the restored file must contain further down, so the command
    // and the end point checks there change together.
    ASSERT_EQ(iruncommand(&doc, &view, nullptr, "TO 100,0"), 1) << std::string(gifacemsg, 6);
    isetfilename(&doc, path.c_str());
    ASSERT_TRUE(isavedesign(&doc, nullptr, 0, nullptr)) << std::string(gifacemsg, 6);
    // The view goes before the document it was bound to, and afterwards no document may be left
    // current.
    EXPECT_EQ(idestroyview(&view), 1);
    EXPECT_EQ(idestroydoc(&doc), 1);
    EXPECT_EQ(getcurdoc(), nullptr);
  }
  zdoc_tag doc{};
  iinitdoc(&doc);
  char text[140] = {};
  int status = 0;
  ASSERT_EQ(irestore(nullptr, path.c_str(), nullptr, &doc, nullptr, nullptr, nullptr, 0, text, &status, nullptr,
                     nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr),
            1)
      << std::string(gifacemsg, 6);
  const zlineitem* line = firstline(doc.rootsection);
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->geom.endx, 100.0f, 1e-3);
  EXPECT_NEAR(line->geom.endy, 0.0f, 1e-3);
  zview_tag view{};
  iinitdocview(&doc, &view);
  // The raster lives in memory and has the same 120 by 80 size that the window record states; the
  // two must agree for the fitted scale to match the surface.
  qb::RasterDC dc(120, 80, qb::rgbcolor(0, 0, 0));
  zwnddata_tag window{};
  window.dc = &dc;
  window.width = 120;
  window.height = 80;
  iscaletofit(&doc, &view, &window, 5.0f);
  // Blanked just before painting, so a code found afterwards can only come from ipaintarea.
  gifacemsg[0] = ' ';
  EXPECT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, 0), 1);
  EXPECT_EQ(gifacemsg[0], ' ') << std::string(gifacemsg, 6);
  idestroyview(&view);
  idestroydoc(&doc);
  // A missing file fails with its code for the front end.
  zdoc_tag other{};
  iinitdoc(&other);
  EXPECT_EQ(irestore(nullptr, (dir_ + "/NOSUCH.QRD").c_str(), nullptr, &other, nullptr, nullptr, nullptr, 0, text,
                     &status, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr),
            0);
  EXPECT_NE(gifacemsg[0], ' ');
  idestroydoc(&other);
}

TEST_F(Lifecycle, AStartThatCannotBeMadeAnswersOne) {
  unsetenv("GUIROOTDIR");
  char reason[kStartErrorSize];
  // The answer here is an error code, 1 for a failed start and 0 for a good one, the reverse of
  // iinit, which gives 1 on success.
  EXPECT_EQ(iinit_byErrorCodes("7.2.5en", reason), 1);
  EXPECT_NE(reason[0], '\0');
}

TEST_F(Lifecycle, ANewDocumentTakesAnyFileNameWhole) {
  // The temporary string serves as the writable buffer for the reason and lives until the whole
  // statement ends, which is long enough for the call.
  ASSERT_EQ(iinit_byErrorCodes("7.2.5en", std::string(kStartErrorSize, '\0').data()), 0);
  // Longer than a command line holds, with a quote that would have ended
  // the name inside one.
  const std::string name = dir_ + "/" + std::string(150, 'A') + "\" SAVE X.QRD";
  zdoc_tag doc{};
  iinitdoc(&doc);
  ASSERT_TRUE(inewdocument(&doc, name.c_str())) << std::string(gifacemsg, 6);
  EXPECT_EQ(std::string(doc.docfilename), name);
  EXPECT_NE(doc.rootsection, nullptr);
  // A loaded document is not made again.
  EXPECT_FALSE(inewdocument(&doc, "OTHER.QRD"));
  EXPECT_EQ(std::string(gifacemsg, 6), "UWSCLE");
  idestroydoc(&doc);
}

// Null arguments must give plain failure values without leaving a document or view current. No
// fixture is used, so this runs on the program's own core rather than on one started by a test.
TEST(LifecycleNull, NoDocumentOrViewGivesTheFailureValues) {
  iinitdoc(nullptr);
  icreatenewdes(nullptr, nullptr);
  EXPECT_EQ(idestroydoc(nullptr), 0);
  EXPECT_EQ(idestroyview(nullptr), 0);
  EXPECT_FALSE(isavedesign(nullptr, nullptr, 0, nullptr));
  EXPECT_FALSE(inewdocument(nullptr, "A.QRD"));
  EXPECT_EQ(irestore(nullptr, "A.QRD", nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr),
            0);
  EXPECT_EQ(igetnumoutputrubbersheets(nullptr), 0);
  EXPECT_EQ(igetoutputrubbersheetinfo(nullptr, 0, nullptr), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
}

}  // namespace
