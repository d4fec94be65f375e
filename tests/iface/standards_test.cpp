// The exported services of parametric standards and automatic dimensioning
// as the front end calls them: each works on the document it is given and
// leaves the default pair current.
#include <gtest/gtest.h>

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/ws/wslog.h"
#include "iface/autodim.h"
#include "iface/stdmenus.h"
#include "korvid/context.h"

namespace {

// Hands freshly initialised documents to the exported services and checks their answers, what they
// change in the document and which document is current afterwards. Each test sets the default pair
// to null, so a null current document after a call shows that the service put it back; the first
// test makes another document current and expects that one instead. The message buffer is shared
// by all calls, so codes left by setup are cleared before a service whose messages are checked.
TEST(IfaceStandards, DependentFilesPutThePreviousPairBack) {
  zdoc_tag doc{}, other{};
  initdoc(&doc);
  initdoc(&other);
  doc.loaded = other.loaded = 1;
  setdefaultdocview(nullptr, nullptr);
  isetcurrdocview(&other, nullptr);
  zdepfile list[4]{};
  EXPECT_GE(igetdependentfiles(&doc, 4, list), 0);
  EXPECT_EQ(getcurdoc(), &other);
  isetcurrdocview(nullptr, nullptr);
  freedoc(&doc);
  freedoc(&other);
}

TEST(IfaceStandards, DroppingRebuildSectionsDropsHistoryAndStandard) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  setdefaultdocview(nullptr, nullptr);
  doc.undo.undoon = 1;
  newundostep(&doc);
  zundostep* redo = newundostep(&doc);
  // The newer step heads the list, so redo->next is the older one. Moving the newer step to the
  // redo list leaves one step on either side, as after a single undo, and the counts are set by
  // hand to match.
  doc.undo.undolist = redo->next;
  redo->next = nullptr;
  doc.undo.redolist = redo;
  doc.undo.undocount = doc.undo.redocount = 1;
  definevarbyname(&doc, "CFN.");
  // An unrelated name beside "CFN.": it must survive, or the service would be wiping the whole
  // variable store.
  definevarbyname(&doc, "KEEP");
  addstdline(&doc, "LINE 1,1", 8);
  clearmsg();
  idelrebuildsecs(&doc);
  EXPECT_EQ(doc.stdlist, nullptr);
  EXPECT_EQ(doc.undo.undolist, nullptr);
  EXPECT_EQ(doc.undo.redolist, nullptr);
  EXPECT_EQ(doc.undo.undocount + doc.undo.redocount, 0);
  EXPECT_FALSE(varexists(&doc, "CFN."));
  EXPECT_TRUE(varexists(&doc, "KEEP"));
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), nullptr);
  freedoc(&doc);
}

TEST(IfaceStandards, FormServicesWorkOnTheGivenDocument) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  setdefaultdocview(nullptr, nullptr);
  definevarbyname(&doc, "STDV.");
  setrealvarbyname(&doc, "STDV.NMEN", 1);
  definevarbyname(&doc, "STDV.M1.");
  clearmsg();
  iinitvqlwdmenu(&doc, 1, 0);
  int l = 0, w = 0, d = 0;
  iCheckLWDused(&doc, nullptr, &l, &w, &d);
  EXPECT_EQ(l + w + d, 3);
  setrealvarbyname(&doc, "L", -1);
  zstdcheck checks[4];
  int index = 0;
  EXPECT_EQ(ievalvqmenuchecks(&doc, 1, 4, &index, checks), 3);  // L, W and D are not above 0
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(isetvqvardefault(&doc, 1, 1), 1);
  // Starts at a value other than the default, so a read that fails cannot pass for the expected 0.
  float v = -1;
  getrealvarbyname(&doc, "L", &v);
  EXPECT_EQ(v, 0.0f);
  char text[kLastItemRefsSize];
  EXPECT_EQ(igetlastitemrefs(&doc, text), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_TRUE(msgok());
  freedoc(&doc);
}

TEST(IfaceStandards, AutomaticDimensioningOfAnEmptyDesign) {
  zdoc_tag doc{};
  zview_tag view{};
  initdoc(&doc);
  doc.loaded = 1;
  iinitview_impl(&view);
  setdefaultdocview(nullptr, nullptr);
  const zcoord_tag a{0, 0}, b{10, 10};
  EXPECT_EQ(iAutoDimension(&doc, &view, 0, 0, &a, &b, nullptr), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
  freeview(&view);
  freedoc(&doc);
  clearmsg();
}

}  // namespace

namespace {

// The counts read under the lock and the checks that start from a blank
// message code, whatever an earlier call left.
TEST(IfaceStandards, MenuCountsAndChecksOfADesignWithoutMenus) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  setdefaultdocview(nullptr, nullptr);
  EXPECT_EQ(inumbervqmenus(&doc), 0);
  EXPECT_EQ(inumbervqvars(&doc, 0, 1), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  definevarbyname(&doc, "STDV.");
  definevarbyname(&doc, "STDV.M1.");
  clearmsg();
  EXPECT_EQ(isetnvqvars(&doc, 1, 2), 1);
  EXPECT_EQ(isetnvqvisvars(&doc, 1, 1), 1);
  float n = 0;
  getrealvarbyname(&doc, "STDV.M1.NVAR", &n);
  EXPECT_EQ(n, 2.0f);
  setmsg("UIDVAL");
  EXPECT_EQ(isetnumbervqvisvars(&doc, 1, 2), 1);
  EXPECT_TRUE(msgok());
  getrealvarbyname(&doc, "STDV.M1.NVVAR", &n);
  EXPECT_EQ(n, 2.0f);
  setmsg("UIDVAL");
  zstdvarref refs[4];
  int count = -1;
  icheckvqswapmenus(&doc, 1, 1, 4, &count, refs);
  // Rules out the stale code alone. The check may leave a message of its own, which the next line
  // drops.
  EXPECT_FALSE(msgis("UIDVAL"));
  clearmsg();
  freedoc(&doc);
}

}  // namespace
