// Document records copied for the front end, and the view state kept in the
// document.
#include <gtest/gtest.h>

#include <cstring>

#include "core/lang/varstore.h"
#include "iface/documents.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceDocumentCopy : public DesignTest {};

// The embedded designs are shared with the copy, not duplicated. The copy points at the same first
// record, and the records' top pointers move to the copy, so copying changes the chain of the
// source document.
TEST_F(IfaceDocumentCopy, TheCopyWorksFromItsRootOrTheGivenSectionAndHoldsTheEmbeddedDesigns) {
  zitemtree* part = addsection(doc.rootsection, "PART", 100);
  zdoc_tag first{}, second{};
  first.docchaintop = &doc;
  second.docchaintop = &doc;
  first.docchainnext = &second;
  doc.docchainnext = &first;
  zenviron at{};
  initenviron(&doc, part, &at);
  struct row {
    const zenviron* env;
    zitemtree* root;
  };
  // Without an environment the copy works from the document's root; with one it starts at that
  // section, PART here, which becomes both its root and its working section.
  for (const row& r : {row{nullptr, doc.rootsection}, row{&at, part}}) {
    zdoc_tag copy{};
    ASSERT_EQ(icopyfiledoc(&doc, r.env, &copy), 1);
    EXPECT_EQ(copy.rootsection, r.root);
    EXPECT_EQ(copy.workenv.node, r.root);
    EXPECT_EQ(copy.workenv.document, &copy);
    EXPECT_EQ(copy.docchainnext, &first);
    EXPECT_EQ(first.docchaintop, &copy);
    EXPECT_EQ(second.docchaintop, &copy);
  }
  // The original keeps its own working section.
  EXPECT_EQ(doc.workenv.document, &doc);
  EXPECT_EQ(doc.workenv.node, doc.rootsection);
  doc.docchainnext = nullptr;  // the embedded records are the test's
}

// The last point and the style name must be readable afterwards as ordinary variables of the
// document.
TEST_F(IfaceDocumentCopy, ViewStateGoesIntoStateVariables) {
  view.lastpoint = zcoord_tag{3.5f, -2.0f};
  std::strcpy(view.stylename, "THIN");
  ASSERT_TRUE(isavecurrstate(&doc, &view));
  float x = 0, y = 0;
  char style[40] = {};
  EXPECT_NE(getrealvarbyname(&doc, "STATE.CURX", &x), 0);
  getrealvarbyname(&doc, "STATE.CURY", &y);
  // The length passed leaves one byte of the zeroed buffer for the terminator.
  gettextvarbyname(&doc, "STATE.PSTYL$", style, sizeof style - 1);
  EXPECT_EQ(x, 3.5f);
  EXPECT_EQ(y, -2.0f);
  EXPECT_STREQ(style, "THIN");
  EXPECT_EQ(getcurdoc(), nullptr);
  // A missing view makes the save fail.
  EXPECT_FALSE(isavecurrstate(&doc, nullptr));
  clearmsg();
}

}  // namespace
