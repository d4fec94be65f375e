// The exported wrappers: results and out-parameters as the front end sees
// them, and the context left behind by the bracketed ones.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "core/geom/transform.h"
#include "core/lang/exprparse.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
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
  // The setting outlives this test, so the value found is kept and put back at the end; a failed
  // EXPECT does not return early, so the restore still runs.
  const int old = igettwentieths();
  EXPECT_EQ(isettwentieths(1), 1);
  EXPECT_EQ(igettwentieths(), 1);
  isettwentieths(old);
}

TEST(IfaceExports, JpegQualityIsTheCoresAndStaysInRange) {
  const int old = igetjpegquality();
  // Each pair is the value set and the value kept: 55 passes unchanged, 250 is cut to 100 and -4
  // raised to 0. The setter answers the kept value, not the one asked for.
  for (const auto& [set, got] : {std::pair{55, 55}, {250, 100}, {-4, 0}}) {
    EXPECT_EQ(isetjpegquality(set), got) << set;
    EXPECT_EQ(igetjpegquality(), got) << set;
  }
  isetjpegquality(old);
}

TEST(IfaceExports, TextFormatReturnsOneAndATerminatedText) {
  char text[64];
  // Filled with a nonzero byte, so a terminator found below must have been written by the call.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(itextformat(2.5, 'D', 2, 0, 100.0, text), 1);
  EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr);
  EXPECT_NE(std::strstr(text, "2.5"), nullptr) << text;
}

TEST(IfaceExports, TransformsComposeIntoTheOutRecord) {
  // A shift by 10 with unit scale, then a pure scale by 2: the composed scale is 1 * 2 = 2.
  const ztransform_tag a{10, 0, 1, 0, 0, 1};
  const ztransform_tag b{0, 0, 2, 0, 0, 2};
  ztransform_tag out{};
  EXPECT_EQ(iaddtrans(a, b, &out), &out);
  EXPECT_FLOAT_EQ(iscalefact(&out), 2.0f);
}

TEST(IfaceExports, BracketedCallsLeaveTheDefaultPairCurrent) {
  zdoc_tag doc{};
  // With an empty default pair, the null checks at the end show that the scan's document did not
  // stay current.
  setdefaultdocview(nullptr, nullptr);
  zexprnode* root = nullptr;
  ASSERT_EQ(ibeginscanexpr(&doc, "1+2", EXPR_NUM, &root), 1);
  // The tree: the sum of two small whole numbers.
  ASSERT_NE(root, nullptr);
  zexprnode* sum = root;
  EXPECT_EQ(sum->kind, OP_ADD);
  int16_t code = 0;
  char text[kCmdTextSize + 1];
  zexprnode* args[kExprOperands] = {};
  // The text covers the whole subtree, while the answer 2 matches the operands put in args.
  ASSERT_EQ(iscanexprnode(&doc, sum, &code, text, args), 2);
  EXPECT_STREQ(text, "1+2");
  for (int k = 0; k < 2; ++k) {
    ASSERT_NE(args[k], nullptr) << k;
    EXPECT_EQ(args[k]->kind, EXPR_BYTE) << k;  // small whole literals
    EXPECT_EQ(args[k]->value.number, 1.0f + k) << k;
    EXPECT_EQ(args[k]->parent, sum) << k;
  }
  iendscanexpr(&doc);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
}

TEST(IfaceExports, LinePrimitivesTakePointsByValue) {
  zitem* list = nullptr;
  // The line runs straight up from (0,0) to (0,5), so its start and finish angles are both pi/2.
  EXPECT_EQ(iadditemtolist(&list, {0, 0}, {0, 5}), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_FLOAT_EQ(iatang(&asline(list)->geom), 1.5707964f);
  EXPECT_FLOAT_EQ(ifinishang(&asline(list)->geom), 1.5707964f);
  zitem* copy = iGetBridgedLines(0, list);
  EXPECT_NE(copy, nullptr);
  // The bridged lines are a list of their own, released apart from the source list.
  idelitemlist_impl(&copy);
  idelitemlist_impl(&list);
}

TEST(IfaceExports, ClipAndVersionCode) {
  zitem* out = nullptr;
  // The line spans x from -10 to 10 at y 5; the box keeps x from 0 to 5, hence length 5.
  const zsize_tag box{0, 5, 0, 10};
  iclipitem(newlinexy(-10, 5, 10, 5), &box, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_FLOAT_EQ(asline(out)->geom.length, 5);
  idelitemlist_impl(&out);
  zdoc_tag doc{};
  doc.creatingversion = 10010;
  EXPECT_EQ(igetDocQorvelVerNum(&doc), 325);
}

}  // namespace
