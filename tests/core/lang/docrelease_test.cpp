// Emptying a document: a loaded one loses its variables and undo history, a
// document that never held a workspace keeps its variable table.
#include <gtest/gtest.h>

#include "core/lang/docrelease.h"

#include <cstdlib>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/style/dimdraw.h"
#include "tests/core/lang/langtestutil.h"

namespace {

TEST(DocRelease, OnlyALoadedDocumentLosesItsVariables) {
  ensurecore();
  for (int loaded = 0; loaded <= 1; ++loaded) {
    zdoc_tag doc{};
    initdoc(&doc);
    doc.loaded = 1;
    ASSERT_EQ(setrealvarbyname(&doc, "A", 4.0f), 1);
    doc.loaded = static_cast<int16_t>(loaded);
    doc.usecount = 2;
    releasedoccontents(&doc);
    EXPECT_EQ(doc.usecount, 1);
    EXPECT_EQ(doc.loaded, 0);
    doc.loaded = 1;  // to read the variables back
    EXPECT_EQ(varexists(&doc, "A"), loaded == 0) << loaded;
    doc.loaded = 0;
    EXPECT_EQ(doc.docvarcount, loaded == 0 ? kDefaultDocVarCount + 1 : kDefaultDocVarCount);
    EXPECT_EQ(doc.undo.undolist, nullptr);
    EXPECT_EQ(doc.workenv.document, &doc);
    EXPECT_TRUE(msgok());
    freedoc(&doc);  // the one release path, then what is left
  }
}

// What a document keeps for one command or one drawing pass goes with its
// contents, once: the later release of the rest finds nothing of it.
TEST(DocRelease, TemporaryPointsDimensionLinesAndSmallRecordsGoFirst) {
  ensurecore();
  zdoc_tag doc{};
  initdoc(&doc);
  doc.templist = newlinexy(1.0f, 1.0f, 1.0f, 1.0f);
  doc.tempchanged = 1;
  ASSERT_NE(dimpassof(&doc), nullptr);
  for (int k = 0; k < 3; ++k) {
    auto* rec = static_cast<zsmallrecord*>(std::calloc(1, sizeof(zsmallrecord)));
    rec->next = doc.smallrecords;
    doc.smallrecords = rec;
  }
  releasedoccontents(&doc);
  EXPECT_EQ(doc.templist, nullptr);
  EXPECT_EQ(doc.tempchanged, 0);
  EXPECT_EQ(doc.dimpass, nullptr);
  EXPECT_EQ(doc.smallrecords, nullptr);
  EXPECT_TRUE(msgok());
  freedoc(&doc);
}

}  // namespace
