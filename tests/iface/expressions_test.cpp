// The exported expression checks, text evaluation and automatic anchors as
// the front end calls them: results, out texts and the context left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "iface/expressions.h"
#include "korvid/context.h"

namespace {

// Both tests build a document on the stack, hand it to the exports and check three things: the
// return value, the text written to the caller's buffer, and that neither a message code nor a
// current document is left. The first covers the checks and text evaluation, the second the
// anchors and the comparison of item references.
TEST(IfaceExpressions, ChecksAndTextsLeaveNoCodeBehind) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  setdefaultdocview(&doc, nullptr);
  char message[kMsgTextSize + 1];
  // A division by zero passes, so a 1 here does not promise that the expression has a value.
  EXPECT_EQ(icheckrealexp("1/0", message), 1);
  EXPECT_EQ(icheckrealexp("(1+2", message), 0);
  EXPECT_STRNE(message, "");
  // The failing text is the command text the message is shown with.
  EXPECT_EQ(std::string(gwork->cmdtext, static_cast<size_t>(gwork->cmdtextlen)), "(1+2");
  EXPECT_EQ(ichecktextexp(&doc, nullptr, "ZZQ$", message), 1);
  EXPECT_TRUE(msgok());
  char result[4097];
  // Old content in the buffer shows that an empty expression still writes an empty result.
  std::strcpy(result, "stale");
  EXPECT_EQ(ievaltext(&doc, nullptr, "", result), 1);
  EXPECT_STREQ(result, "");
  // A negative word number counts from the end: of A and BC, -1 picks BC.
  EXPECT_EQ(ievaltext(&doc, nullptr, "WORD('A BC',-1)", result), 1);
  EXPECT_STREQ(result, "BC");
  // The saved pair points at the local document, so it is dropped before that document is freed.
  setdefaultdocview(nullptr, nullptr);
  isetcurrdocview(nullptr, nullptr);
  freedoc(&doc);
}

TEST(IfaceExpressions, AutomaticAnchors) {
  zdoc_tag doc{};
  initdoc(&doc);
  doc.loaded = 1;
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  zlineitem* l = newlinexy(0, 0, 20, 0);
  // Item number 5 is written in hundredths in the anchors below, as 0.05.
  l->itemnum = 5;
  l->typecode = 1;
  additemnode(&doc, l, doc.rootsection, nullptr);
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(&doc, doc.rootsection, &view.workenv);
  char out[512];
  EXPECT_EQ(igetautoanchor(&doc, &view, nullptr, 1, nullptr, {0, 0}, out, 0), 1);
  EXPECT_STREQ(out, "START(:,0.05)");
  // Kind 2 adds the way from the line's start to the point: (3,0) less (0,0) gives 3.00 and 0.00.
  EXPECT_EQ(igetautoanchor(&doc, &view, nullptr, 2, nullptr, {3, 0}, out, 0), 1);
  EXPECT_STREQ(out, "VECADD(START(:,0.05),(3.00*#M,0.00*#M))");
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_TRUE(msgok());
  char other[4096];
  EXPECT_EQ(iinteritemrefs("(0.05)", "INTERSECT((0.05),(0.06))", other), 2);
  EXPECT_STREQ(other, "(0.06)");
  freeview(&view);
  freedoc(&doc);
}

}  // namespace
