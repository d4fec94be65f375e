// Emptying a document: a loaded one loses its variables and undo history, a
// document that never held a workspace keeps its variable table.
#include <gtest/gtest.h>

#include "core/lang/docrelease.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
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

}  // namespace
