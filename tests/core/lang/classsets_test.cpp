/*
 * Checks which keywords a verb takes, through the class sets of verbs and keywords that
 * initclasssets builds from the vocabulary tables. The fixture rebuilds them before each test, and
 * its accepts helper puts a keyword to the set of one verb. The tests cover verbs with classes of
 * their own, words entered twice in the table, and the verbs, keywords and out-of-range numbers
 * that have to match nothing.
 */
#include "core/lang/classsets.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/lang/runsets.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "langtestutil.h"

namespace {

class ClassSetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    initclasssets();  // idempotent: rebuilt from the tables
  }
  static bool accepts(int verb, int keyword) { return keywordallowed(keyword, verbclasssets[verb]) != 0; }
};

TEST_F(ClassSetsTest, ZoomTakesItsClassesOnly) {
  EXPECT_TRUE(inset(3, verbclasssets[VERB_ZOOM]));
  EXPECT_TRUE(inset(6, verbclasssets[VERB_ZOOM]));
  for (int c = 0; c < kClassCount; ++c)
    if (c != 3 && c != 6) {
      EXPECT_FALSE(inset(c, verbclasssets[VERB_ZOOM])) << c;
    }
  EXPECT_TRUE(accepts(VERB_ZOOM, KEY_SCALE));
  EXPECT_TRUE(accepts(VERB_ZOOM, KEY_CENTER));
  EXPECT_TRUE(accepts(VERB_ZOOM, KEY_SELECTION));
  EXPECT_FALSE(accepts(VERB_ZOOM, KEY_BLEND));
  EXPECT_FALSE(accepts(VERB_ZOOM, KEY_WINDOW));
}

TEST_F(ClassSetsTest, ImpliedDrawingTakesDrawingKeywords) {
  for (int k : {KEY_ARC, KEY_AT, KEY_TO, KEY_RADIUS, KEY_DIAMETER, KEY_ITEMREF, KEY_CP})
    EXPECT_TRUE(accepts(kImpliedDrawVerb, k)) << k;
  EXPECT_FALSE(accepts(kImpliedDrawVerb, KEY_TO_2));
}

TEST_F(ClassSetsTest, TwoEntriesOfOneWordBelongToDifferentVerbs) {
  // CHAnge takes the second TO (class 8) and, with its change keywords
  // (class 9), the first; the compiler reads TO after CHAnge as the second.
  EXPECT_TRUE(accepts(VERB_CHANGE, KEY_TO_2));
  EXPECT_TRUE(accepts(VERB_CHANGE, KEY_BRIINSET));
  EXPECT_TRUE(accepts(VERB_EXTEND, KEY_TO));
  EXPECT_TRUE(accepts(VERB_SAVE, KEY_INCLUDE_2));
  EXPECT_TRUE(accepts(VERB_LIST, KEY_INCLUDE));
}

TEST_F(ClassSetsTest, EmptySetsAcceptNothing) {
  EXPECT_EQ(verbclasssets[VERB_SET][0], 0u);
  EXPECT_EQ(keywordclasssets[KEY_EXCEPT][0], 0u);
  // kNoVerb is used as an index too, so the table needs an entry for it, and that entry has to be
  // empty.
  for (int v : std::initializer_list<int>{VERB_SET, VERB_IF, VERB_DO, VERB_MACRO, VERB_UNITS, kNoVerb})
    for (int k = 0; k < kNoKeyword; ++k) EXPECT_FALSE(accepts(v, k)) << v << " " << k;
  for (int v = 0; v < kVerbCount; ++v) EXPECT_FALSE(accepts(v, KEY_EXCEPT)) << v;
  EXPECT_FALSE(accepts(VERB_ZOOM, kNoKeyword));
  EXPECT_FALSE(accepts(VERB_ZOOM, -1));
}

TEST_F(ClassSetsTest, EveryKeywordButExceptHasAClass) {
  for (int k = 0; k < kNoKeyword; ++k)
    if (k != KEY_EXCEPT) {
      // Only the first word of the set is read, so a keyword whose sole class had its bit in a
      // later word would fail here.
      EXPECT_GT(keywordclasssets[k][0], 0u) << keywordtable[k].word;
    }
}

}  // namespace
