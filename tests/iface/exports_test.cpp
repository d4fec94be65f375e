// The exported wrappers: results and out-parameters as the front end sees
// them, and the context left behind by the bracketed ones.
#include <gtest/gtest.h>

#include <cstring>

#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "iface/documents.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/language.h"
#include "korvid/context.h"

namespace {

TEST(IfaceExports, ReservedWordsAndTwentieths) {
  EXPECT_EQ(icheckreserveword("ARC"), 1);
  EXPECT_EQ(icheckreserveword("BOTTOM"), 1);
  EXPECT_EQ(icheckreserveword(""), 0);
  EXPECT_EQ(icheckreserveword("NOTAWORD"), 0);
  const int old = igettwentieths();
  EXPECT_EQ(isettwentieths(1), 1);
  EXPECT_EQ(igettwentieths(), 1);
  isettwentieths(old);
}

TEST(IfaceExports, TextFormatReturnsOneAndATerminatedText) {
  char text[64];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(itextformat(2.5, 'D', 2, 0, 100.0, text), 1);
  EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr);
  EXPECT_NE(std::strstr(text, "2.5"), nullptr) << text;
}

TEST(IfaceExports, TransformsComposeIntoTheOutRecord) {
  const ztransform_tag a{10, 0, 1, 0, 0, 1};
  const ztransform_tag b{0, 0, 2, 0, 0, 2};
  ztransform_tag out{};
  EXPECT_EQ(iaddtrans(a, b, &out), &out);
  EXPECT_FLOAT_EQ(iscalefact(&out), 2.0f);
}

TEST(IfaceExports, BracketedCallsLeaveTheDefaultPairCurrent) {
  zdoc_tag doc{};
  setdefaultdocview(nullptr, nullptr);
  zexprnode* root = nullptr;
  ibeginscanexpr(&doc, "1+2", 0, &root);
  iendscanexpr(&doc);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
}

TEST(IfaceExports, LinePrimitivesTakePointsByValue) {
  zitem* list = nullptr;
  EXPECT_EQ(iadditemtolist(&list, {0, 0}, {0, 5}), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_FLOAT_EQ(iatang(&asline(list)->geom), 1.5707964f);
  EXPECT_FLOAT_EQ(ifinishang(&asline(list)->geom), 1.5707964f);
  zitem* copy = iGetBridgedLines(0, list);
  EXPECT_NE(copy, nullptr);
  idelitemlist_impl(&copy);
  idelitemlist_impl(&list);
}

}  // namespace
