// The exported variable, menu and default services work on the document
// they are given and leave the default pair current.
#include <gtest/gtest.h>

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/includeddocs.h"
#include "core/mfg/layoutmodel.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/docvars.h"
#include "iface/propdefaults.h"
#include "iface/stdmenus.h"
#include "korvid/context.h"

namespace {

TEST(IfaceDocVars, ExportsWorkOnTheGivenDocument) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  setdefaultdocview(nullptr, nullptr);
  EXPECT_EQ(isetirealvar(&doc, "ZW", 12.5f), 1);
  float v = 0;
  EXPECT_EQ(igetirealvar(&doc, "ZW", &v), 1);
  EXPECT_EQ(v, 12.5f);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(icheckvarexists(&doc, "ZW"), 1);
  iinitvqmenus(&doc);  // the board menu comes later: its code is not seen
  EXPECT_TRUE(msgok());
  EXPECT_EQ(inumbervqmenus(&doc), 1);
  // A dimension record of format 'S' is read with its rounding fixed.
  doc.propdefaults.dim.format = 'S';
  doc.propdefaults.dim.rndval = 8;
  zdimprops dim{};
  igetdimpropdefaults(&doc, nullptr, &dim);
  EXPECT_EQ(dim.rndval, 16);
  isavedimpropdefaults(&doc, nullptr, &dim);
  zdimprops back{};
  EXPECT_EQ(irestoredimpropdefaults(&doc, nullptr, &back), 1);
  EXPECT_EQ(back.format, 'S');
  EXPECT_EQ(back.rndval, 16);
  freedoc(&doc);
}

// The real-variable reader puts back the pair that was current; the
// existence test leaves its document current, starts from a blank code and
// lets no code out.
TEST(IfaceDocVars, AccessorsLeaveTheContextTheirWay) {
  zdoc_tag doc{}, other{};
  initdoc(&doc);
  initdoc(&other);
  doc.loaded = other.loaded = 1;
  setdefaultdocview(nullptr, nullptr);
  ASSERT_EQ(isetirealvar(&doc, "ZW", 3.0f), 1);
  isetcurrdocview(&other, nullptr);
  float v = 0;
  EXPECT_EQ(igetirealvar(&doc, "ZW", &v), 1);
  EXPECT_EQ(v, 3.0f);
  EXPECT_EQ(getcurdoc(), &other);
  setmsg("UILNEX");
  EXPECT_EQ(icheckvarexists(&doc, "ZW"), 1);
  EXPECT_EQ(getcurdoc(), &doc);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(icheckvarexists(&doc, "ZNOSUCH"), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(icheckvarexists(&doc, "ZNOSUCH"), 0) << "the probe leaves no variable behind";
  isetcurrdocview(nullptr, nullptr);
  freedoc(&doc);
  freedoc(&other);
}

// Closing the window of an embedded design keeps where its view stood: the
// state goes with the content back to the design of the layout.
TEST(IfaceDocVars, AnEmbeddedDesignClosedFromItsViewKeepsTheViewState) {
  zdoc_tag layout{};
  initdoc(&layout);
  newlayoutdoc(&layout);
  zdoc_tag* box = addembeddoc(&layout, "BOX.QRD");
  ASSERT_NE(box, nullptr);
  box->rootsection = newnamedtreenode("");
  initenviron(box, box->rootsection, &box->workenv);
  box->loaded = 1;
  zdoc_tag edit{};
  initdoc(&edit);
  setdefaultdocview(nullptr, nullptr);
  ASSERT_NE(isetupembeddeddoc(&layout, &edit, "BOX.QRD"), nullptr);
  zview_tag view{};
  iinitview_impl(&view);
  view.lastpoint = {12.5f, 40.0f};
  EXPECT_EQ(icloseembeddesign(0, &edit, &view), 1);
  EXPECT_EQ(layout.docchainnext, box);
  float x = 0, y = 0;
  EXPECT_EQ(getrealvarbyname(box, "STATE.CURX", &x), 1);
  EXPECT_EQ(getrealvarbyname(box, "STATE.CURY", &y), 1);
  EXPECT_EQ(x, 12.5f);
  EXPECT_EQ(y, 40.0f);
  EXPECT_EQ(getcurdoc(), nullptr);
  // Nothing stands for the design any more: a second close does nothing.
  EXPECT_EQ(icloseembeddesign(0, &edit, &view), 0);
  freeview(&view);
  freedoc(&edit);
  freedoc(&layout);
}

}  // namespace
