// Designs read into temporary documents for their geometry, a view's
// current item, empty workspaces and 3D documents, file names.
#include "core/ws/tempdocs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/fold/foldscene.h"
#include "core/lang/varstore.h"
#include "core/model/itemnumbers.h"
#include "core/style/fonts.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "tests/core/model/designfixture.h"

namespace {

// Checks what comes back when saved designs are read into temporary documents, how a view finds
// its current item, and how empty and 3D documents are set up. Tests that need a file build items
// in doc, save them into a directory named after the process and the test, and load them again.
// The current document and current view are global, so a test that changes them sets them back
// before it ends. Loaded item lists belong to the caller, and count both measures and frees them.
class TempDocs : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    dir_ = ::testing::TempDir() + "tempdocs_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    DesignTest::TearDown();
  }
  // Frees the list while counting it, with the next pointer saved before each item goes. The
  // caller's pointer is dead afterwards, so anything wanted from the items has to be read first.
  static int count(zitem* list) {
    int n = 0;
    while (list != nullptr) {
      zitem* next = list->next;
      ideleteitem_impl(&list);
      list = next;
      ++n;
    }
    return n;
  }
  std::string dir_;
};

TEST_F(TempDocs, TemporaryDesignsGiveTheirItemsByKind) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  const zcoord_tag centre{5, 5};
  zlineitem* arc = newcircle(&centre, 4.0f, 1);
  arc->itemnum = 300;
  additemnode(&doc, arc, doc.rootsection, nullptr);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ashdr(text)->itemnum = 400;
  astext(text)->cell.size = 2.5f;
  additemnode(&doc, text, doc.rootsection, nullptr);
  const std::string file = dir_ + "/T.QRD";
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);
  setcurdoc(&doc);
  // The two lines and the circle count as lines, which makes 3; the text comes only with
  // kTempAllItems, which makes 4.
  EXPECT_EQ(count(loadtemplines(file.c_str())), 3);
  EXPECT_EQ(count(loadtempdesign(file.c_str(), kTempAllItems)), 4);
  // A file that does not exist gives a null list and leaves no message, and the current document
  // is still doc after all three loads.
  EXPECT_EQ(loadtemplines((dir_ + "/NONE.QRD").c_str()), nullptr);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), &doc);
}

// A text of a temporary design arrives in the current document with the
// current document's number of its font, added there when missing.
TEST_F(TempDocs, TextsTakeTheCurrentDocumentsFonts) {
  zdocfont* font = nullptr;
  findfont(&doc, "TTF R", "Arial", &font);
  ASSERT_NE(font, nullptr);
  const int16_t regular = static_cast<int16_t>(font->number);
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ashdr(text)->itemnum = 200;
  ashdr(text)->typecode = regular;
  astext(text)->cell.size = 2.5f;
  additemnode(&doc, text, doc.rootsection, nullptr);
  const std::string file = dir_ + "/F.QRD";
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);

  // A second document built by hand: it has to be marked loaded and given a root section and a
  // work environment before items are read for it.
  zdoc_tag dest{};
  initdoc(&dest);
  dest.loaded = 1;
  dest.rootsection = newnamedtreenode("");
  initenviron(&dest, dest.rootsection, &dest.workenv);
  // Only the "TTF B" face is entered in dest beforehand. A text that simply kept its number from
  // doc could then end up pointing at this font.
  findfont(&dest, "TTF B", "Arial", &font);
  ASSERT_NE(font, nullptr);
  const int bold = font->number;
  clearmsg();
  // The document that is current during the load decides whose font numbers the texts get, so dest
  // is current for just this call.
  setcurdoc(&dest);
  zitem* list = loadtempdesign(file.c_str(), kTempAllItems);
  setcurdoc(&doc);
  // Stays -1 if no text arrives, which the comparison with the font number below would catch. It
  // is read here because count frees the list.
  int16_t arrived = -1;
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_TEXT) arrived = ashdr(i)->typecode;
  EXPECT_EQ(count(list), 2);
  EXPECT_NE(arrived, bold);
  zdocfont* found = nullptr;
  findfont(&dest, "TTF R", "Arial", &found);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(arrived, found->number);
  EXPECT_TRUE(msgok());
  freedoc(&dest);
}

TEST_F(TempDocs, CurrentItemOfTheView) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  view.curitem = 200;
  initviewcurrentitem(&view);
  EXPECT_FLOAT_EQ(view.lastpoint.x, 10.0f);
  EXPECT_FLOAT_EQ(view.lastpoint.y, 0.0f);
  EXPECT_FLOAT_EQ(view.curlength, 10.0f);
  EXPECT_NEAR(view.lastangle, 0.0f, 1e-6f);
  // Nothing at or before the number: no direction.
  view.curitem = 50;
  initviewcurrentitem(&view);
  EXPECT_EQ(view.lastangle, kNoAngle);
  // Starts at -1 so that the 0 expected without a current view must really have been written.
  int last = -1;
  setcurview(nullptr);
  curlastitemnum(&last);
  EXPECT_EQ(last, 0);
  setcurview(&view);
}

TEST_F(TempDocs, EmptyWorkspacesAndFileNames) {
  zdoc_tag d{};
  initdoc(&d);
  newemptydoc(&d, "/tmp/X/NEW.QRD");
  resetdocworksection(&d);
  EXPECT_EQ(d.loaded, 1);
  ASSERT_NE(d.rootsection, nullptr);
  EXPECT_EQ(view.workenv.node, d.rootsection);
  isetfilename_impl(&d, "/a/b/C.QRD");
  EXPECT_STREQ(d.docfilename, "/a/b/C.QRD");
  // A null name leaves the name already set as it is.
  isetfilename_impl(&d, nullptr);
  EXPECT_STREQ(d.docfilename, "/a/b/C.QRD");
  freedoc(&d);
  // resetdocworksection pointed the view at the root section of d, which has just been freed, so
  // the view is put back on doc.
  initenviron(&doc, doc.rootsection, &view.workenv);
}

TEST_F(TempDocs, ModelFilesOpenAsEmptyThreeDDocuments) {
  zdoc_tag d{};
  initdoc(&d);
  int status = 0;
  char text[kRestoreTextSize + 1] = {0};
  // The test writes no such file: the name's extension is enough to give a 3D document with its
  // standard sections and variables.
  restorefile(&d, "part.STEP", 0, kRestoreInto, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, text, &status,
              nullptr);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_TRUE(is3ddocument(&d));
  EXPECT_NE(findsection(&d, d.rootsection, ":FOLDED"), nullptr);
  zitemtree* d1 = findsection(&d, d.rootsection, ":UNFOLDED:D1");
  ASSERT_NE(d1, nullptr);
  EXPECT_EQ(d1->firstnum, 10);
  EXPECT_TRUE(varexists(&d, "FOLD.NBASES"));
  freedoc(&d);
  setcurdoc(&doc);
}

}  // namespace
