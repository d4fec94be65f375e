// The exported undo, hint, selection and paste services as the front end
// calls them: their results, and the default pair current after a bracket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/plothints.h"
#include "core/model/undo.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/lang/longstr.h"
#include "core/model/view.h"
#include "iface/documents.h"
#include "iface/editing.h"
#include "iface/plothints.h"
#include "iface/undo.h"
#include "korvid/context.h"

namespace {

// Runs the exported services on temporary designs and checks both their return values and which
// document and view are current afterwards. Each test starts by setting the default pair to null,
// so a document found current later was left there by a call made in between. Undo steps added by
// command text are the common thread: selections are kept with them, and they are moved to the
// redo list, read back and dropped. The view is freed before its design is closed.
TEST(IfaceUndo, ExportsAnswerAsTheFrontEndExpects) {
  setdefaultdocview(nullptr, nullptr);
  zdoc_tag* doc = inewtemporarydesign();
  zview_tag view{};
  iinitview(&view);

  zplothints hints;
  EXPECT_EQ(iinitplothints(&hints), &hints);
  const zsize_tag box{0, 1, 0, 1};
  EXPECT_NE(iaddplothintsextent(&hints, &box), nullptr);
  EXPECT_EQ(iclearplothints(&hints), 1);
  EXPECT_EQ(hints.extents, nullptr);

  // Nothing to redo is no failure; the pair of the call is not left current.
  EXPECT_TRUE(iexredogui(doc, &view, true, &hints));
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
  EXPECT_EQ(igetlastpasteitem(doc, &view), 0);
  EXPECT_EQ(iDeleteZeroLength(nullptr, 1), 0);

  // The process id in the name keeps test processes running side by side from writing to the same
  // dump.
  const std::string path = ::testing::TempDir() + "ifacedump_" + std::to_string(::getpid()) + ".txt";
  EXPECT_EQ(isavefortesting(doc, &view, path.c_str()), 1);
  EXPECT_TRUE(msgok());
  std::remove(path.c_str());

  zselitemref* list = nullptr;
  EXPECT_EQ(icopyselitemlst(&list, nullptr, 0, 0), 0);
  // The return value is the address passed in, even when the list is already empty.
  EXPECT_EQ(idelselitemlst(&list), &list);
  freeview(&view);
  iclosetemporarydesign(doc);
}

TEST(IfaceUndo, UndoAndRedoRowsWorkOnTheGivenDocumentAndLeaveNoPair) {
  setdefaultdocview(nullptr, nullptr);
  zdoc_tag* doc = inewtemporarydesign();
  zview_tag view{};
  iinitview(&view);
  iaddundocmd(doc, &view, 1, "LINE 0,0 10,0");
  iaddundocmd(doc, &view, 4, "LINE 10,0 10,5");
  EXPECT_EQ(getcurdoc(), nullptr);
  isetUndoSelection1(doc, "(,1.00)");
  ASSERT_NE(igetUndoSelection(doc), nullptr);
  idelundoseltext(doc);
  EXPECT_EQ(igetUndoSelection(doc), nullptr);

  // The moved steps become the redo list; the document stays current.
  zundostep* redo = imoveundotoredo(doc);
  EXPECT_NE(redo, nullptr);
  EXPECT_EQ(getcurdoc(), doc);
  // The move left the document current, so the pair is reset here; otherwise the null check
  // further down would say nothing about the redo calls.
  isetcurrdocview(nullptr, nullptr);
  // Steps are counted, not their second arguments: the 1 and 4 given above make two, not five.
  EXPECT_EQ(igetnextredocmdcnt(doc, &view), 2);
  // Each command gets a slot of 4096 bytes. The filler holds no zero byte, so the string compare
  // passes only if the call ends the text itself.
  std::string slots(2 * 4096, 'z');
  EXPECT_EQ(igetnextredocmdlist(doc, &view, slots.data()), 2);
  EXPECT_STREQ(slots.c_str(), "LINE 0,0 10,0");
  idelnextredo(doc, &view);
  // A single call is enough to bring the count to 0, although two commands were listed.
  EXPECT_EQ(doc->undo.redocount, 0);
  iaddundocmd(doc, &view, 1, "ARC 0,0 5");
  iclearredo(doc, &view, 1);
  // With 1 as its last argument iclearredo empties the undo list too, which drops the ARC step
  // just added.
  EXPECT_EQ(doc->undo.undolist, nullptr);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(iinitundoinfo(nullptr), nullptr);
  EXPECT_EQ(iinitundoinfo(doc), &doc->undo);
  EXPECT_EQ(imoveundotoredo(nullptr), nullptr);
  clearmsg();
  freeview(&view);
  iclosetemporarydesign(doc);
}

TEST(IfaceUndo, SelectionKeptWholeInStepSizedTexts) {
  setdefaultdocview(nullptr, nullptr);
  zdoc_tag* doc = inewtemporarydesign();
  zview_tag view{};
  iinitview(&view);
  iaddundocmd(doc, &view, 1, "LINE 0,0 10,0");
  // Far more references than one kept text holds: every one is kept, none cut.
  zselection s{1, nullptr};
  // Even numbers from 100 to 3098 make 1500 references.
  for (int n = 100; n < 3100; n += 2) appendselitemref(makeselitemref(&doc->workenv, n), &s.refs);
  // iformatseltext takes no document, so one is made current around it and reset at once, which
  // keeps the later getcurdoc check meaningful.
  setcurdoc(doc);
  std::vector<char> whole(1 << 20);
  ASSERT_EQ(iformatseltext(&s, 0, whole.data(), static_cast<int>(whole.size())), 1);
  setcurdoc(nullptr);
  isetUndoSelection(doc, &s);
  std::string joined;
  int texts = 0;
  for (const zundosel* u = igetUndoSelection(doc); u != nullptr; u = u->next, ++texts) {
    std::string one(static_cast<size_t>(longstrlen(u->text)), '\0');
    int16_t n = 0;
    igettextstr_impl(u->text, one.data(), &n);
    // The buffer was sized by longstrlen; the length actually copied comes back in n and trims it.
    one.resize(static_cast<size_t>(n));
    EXPECT_LT(one.size(), static_cast<size_t>(kUndoSelTextMax));
    // Parentheses at both ends show that the split falls between groups and not inside one.
    EXPECT_EQ(one.front(), '(');
    EXPECT_EQ(one.back(), ')');
    joined += joined.empty() ? one : " " + one;
  }
  EXPECT_GT(texts, 1);
  std::string expected;
  // Only the parenthesised groups are taken from the whole text and joined by one space, so
  // whatever separates them there does not affect the comparison.
  for (const char* at = whole.data(); const char* open = std::strchr(at, '(');) {
    const char* close = std::strchr(open, ')');
    expected += (expected.empty() ? "" : " ") + std::string(open, close + 1);
    at = close + 1;
  }
  EXPECT_EQ(joined, expected);
  EXPECT_EQ(getcurdoc(), nullptr);
  isetUndoSelection(doc, nullptr);
  // The references still belong to the test after being kept as undo texts, so it deletes them
  // itself.
  idelselitemlst_impl(&s.refs);
  freeview(&view);
  iclosetemporarydesign(doc);
}

}  // namespace
