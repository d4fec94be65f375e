// New design documents: factory property defaults, the installation's start
// file, and the accessors that copy the records whole.
#include "iface/propdefaults.h"
#include "iface/documents.h"
#include "iface/docstreams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/itemnumbers.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/settings.h"

namespace {

namespace fs = std::filesystem;

class NewDesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/newdesdocXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(dir_);
    savedlist_ = getsearchlist();
    buildsearchlist();
    initdoc(&doc_);
  }
  void TearDown() override {
    freedoc(&doc_);
    freesearchentries(getsearchlist());
    setsearchlist(savedlist_);
    fs::current_path(old_);
    fs::remove_all(dir_);
    clearmsg();
  }
  void startfile(const std::string& text) { std::ofstream(dir_ + "/NEWDESDOC") << text; }
  zdoc_tag doc_{};
  std::string dir_;
  fs::path old_;
  zsearchentry* savedlist_ = nullptr;
};

TEST_F(NewDesignTest, FactoryDefaultsThenTheStartFile) {
  startfile("");
  ASSERT_EQ(inewdesdoc(&doc_), 1);
  ztextpropdefaults text{};
  igettextpropdefaults(&doc_, nullptr, &text);
  EXPECT_STREQ(text.fontname, "Helvetica");
  EXPECT_STREQ(text.fontfile, "HELVET.FT");
  EXPECT_FLOAT_EQ(text.size, 5.08f);
  EXPECT_EQ(text.ali, 6);
  EXPECT_FLOAT_EQ(text.scale, 1.0f);
  zdimprops dim{};
  igetdimpropdefaults(&doc_, nullptr, &dim);
  EXPECT_STREQ(dim.fontname, "Helvetica");
  EXPECT_EQ(dim.format, 'F');
  EXPECT_EQ(dim.ndec, 3);
  EXPECT_FLOAT_EQ(dim.width, 0.508f);
  zhatchprops hatch{};
  igethatchpropdefaults(&doc_, nullptr, &hatch);
  EXPECT_FLOAT_EQ(hatch.wid, 3.175f);
  EXPECT_FLOAT_EQ(hatch.angc, 120.0f);
  EXPECT_EQ(hatch.crh, 0);
  EXPECT_EQ(hatch.outl, 1);
  zdetailprops detail{};
  igetdetailpropdefaults(&doc_, nullptr, &detail);
  EXPECT_STREQ(detail.name, "Detail");
  EXPECT_EQ(detail.values[0], 3);
  // A label text of the detail pages' full field comes back whole.
  const std::string label(199, 'L');
  std::memcpy(detail.name, label.c_str(), label.size() + 1);
  isetdetailpropdefaults(&doc_, nullptr, &detail);
  zdetailprops back{};
  igetdetailpropdefaults(&doc_, nullptr, &back);
  EXPECT_EQ(std::string(back.name), label);
  zgraphicsprops graphics{};
  igetgraphicspropdefaults(&doc_, nullptr, &graphics);
  EXPECT_EQ(graphics.fcmyk[1], 100);
  EXPECT_EQ(graphics.scmyk[1], 100);
  EXPECT_FLOAT_EQ(graphics.wid, 3.5278f);
  EXPECT_EQ(doc_.propdefaults.ltlabel.dfclr, 1);
  EXPECT_FLOAT_EQ(doc_.propdefaults.ltlabel.extlen, 6.35f);
  EXPECT_EQ(doc_.propdefaults.matelabel.shn, 1);
  // The exports leave the default pair current.
  EXPECT_EQ(getcurdoc(), nullptr);
}

// The start file runs in a view of the new design: what it draws lands in
// the design's top section.
TEST_F(NewDesignTest, TheStartFileDrawsIntoTheNewDesign) {
  zdoc_tag doc{};
  ASSERT_TRUE(inewdocument(&doc, "NEW1.QRD"));
  doc.loaded = 1;
  startfile("FROM 0,0 TO 10,0\n");
  EXPECT_EQ(inewdesdoc(&doc), 1);
  EXPECT_GT(lastitemnum(doc.rootsection), 0);
  freedoc(&doc);
}

TEST_F(NewDesignTest, AFailingOrMissingStartFileFails) {
  EXPECT_EQ(inewdesdoc(&doc_), 0);  // no NEWDESDOC anywhere
  startfile("NOSUCHVERBQ 1\n");
  EXPECT_EQ(inewdesdoc(&doc_), 0);
  // The factory values are in place all the same.
  EXPECT_FLOAT_EQ(doc_.propdefaults.arrow.size, 5.08f);
  EXPECT_EQ(doc_.propdefaults.geom.pointkind, 2);
}

TEST_F(NewDesignTest, NewLayoutsRunTheirOwnStartFile) {
  startfile("NOSUCHVERBQ 1\n");  // the design's start file would fail: not run
  std::ofstream(dir_ + "/NEWLAYDOC") << "\n";
  ASSERT_TRUE(inewlaydoc(&doc_)) << std::string(gifacemsg, 6);
  EXPECT_EQ(getcurdoc(), nullptr);
  std::ofstream(dir_ + "/NEWLAYDOC") << "NOSUCHVERBQ 1\n";
  EXPECT_FALSE(inewlaydoc(&doc_));
  clearmsg();
}

TEST_F(NewDesignTest, RecordsAreCopiedWhole) {
  zarrowprops arrow{7.5f, 0.25f, 4};
  isetarrowpropdefaults(&doc_, nullptr, &arrow);
  zarrowprops back{};
  igetarrowpropdefaults(&doc_, nullptr, &back);
  EXPECT_EQ(std::memcmp(&arrow, &back, sizeof arrow), 0);
  zgeomprops geom{5, 6};
  isetgeompropdefaults(&doc_, nullptr, &geom);
  EXPECT_EQ(doc_.propdefaults.geom.type, 5);
  // Without design fonts the text font cannot be loaded.
  ztextpropdefaults text{};
  std::strcpy(text.fontname, "Helvetica");
  EXPECT_EQ(isettextpropdefaults(&doc_, nullptr, &text), 0);
  EXPECT_STREQ(doc_.propdefaults.text.fontname, "Helvetica");
}

}  // namespace

namespace {

// Saved defaults read back from a design whose variables are incomplete,
// of the wrong kind or hold texts longer than the record's fields.
TEST(SavedDefaults, IncompleteWrongOrLongVariablesStayInsideTheRecord) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  zview_tag view{};
  iinitview_impl(&view);
  setdefaultdocview(nullptr, nullptr);
  definevarbyname(&doc, "PDEF.");
  definevarbyname(&doc, "PDEF.ARR.");
  setrealvarbyname(&doc, "PDEF.ARR.SIZE", 3.0f);
  clearmsg();
  zarrowprops arrow{};
  EXPECT_EQ(irestorearrowpropdefaults(&doc, &view, &arrow), 0);
  // A text where a number belongs is a missing number.
  zarrowprops saved{2.0f, 0.5f, 1};
  isavearrowpropdefaults(&doc, &view, &saved);
  deletevarbyname(&doc, "PDEF.ARR.THICK");
  settextvarbyname(&doc, "PDEF.ARR.THICK$", "0.5");
  clearmsg();
  EXPECT_EQ(irestorearrowpropdefaults(&doc, &view, &arrow), 0);
  // An over-long font name is cut at the field; the bytes after the record
  // stay as they were.
  struct {
    zdimprops dim;
    unsigned char guard[16];
  } out{};
  std::memset(out.guard, 0xA5, sizeof out.guard);
  zdimprops dim{};
  isavedimpropdefaults(&doc, &view, &dim);
  settextvarbyname(&doc, "PDEF.DIM.FONTN$", std::string(400, 'F').c_str());
  clearmsg();
  irestoredimpropdefaults(&doc, &view, &out.dim);
  EXPECT_LT(strnlen(out.dim.fontname, sizeof out.dim.fontname), sizeof out.dim.fontname);
  for (unsigned char g : out.guard) EXPECT_EQ(g, 0xA5);
  EXPECT_EQ(getcurdoc(), nullptr);
  clearmsg();
  freeview(&view);
  freedoc(&doc);
}

}  // namespace
