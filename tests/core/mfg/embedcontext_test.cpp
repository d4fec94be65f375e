// The embedded designs of a manufacturing document counted by identity: an
// output sub-document counts once, whatever identities its variables hold.
#include <gtest/gtest.h>

#include <string>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"
#include "core/mfg/embedcontext.h"
#include "core/mfg/layoutmodel.h"
#include "core/model/doc.h"

namespace {

// Fills a layout document with embedded designs whose TYPES. variables list item identities, then
// steps a one-based index through them and checks which design and identity each index yields.
class EmbedContext : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    newlayoutdoc(&doc);
  }
  zdoc_tag* design(const char* file, int n) {
    zdoc_tag* d = addembeddoc(&doc, file);
    d->docmode = 1;
    d->loaded = 1;
    definevarbyname(d, "TYPES.");
    setrealvarbyname(d, "TYPES.NITEMS", static_cast<float>(n));
    // Identities start at 11 in each design, so two designs share numbers and only the returned
    // document tells them apart.
    for (int k = 1; k <= n; ++k) {
      const std::string base = "TYPES.I" + std::to_string(k) + ".";
      definevarbyname(d, base.c_str());
      setrealvarbyname(d, (base + "ID").c_str(), static_cast<float>(10 + k));
    }
    return d;
  }
};

TEST_F(EmbedContext, OutputSubDocumentsCountOnceByIdentity) {
  zdoc_tag* sub = design("OUT.ARD", 3);
  sub->dockind = 5;
  zdoc_tag* carton = design("CARTON.ARD", 2);
  struct Case {
    int index;
    zdoc_tag* want;
    int identity;
  };
  // The sub-document's three identities take up index 1 alone and give 0; the carton's two follow
  // at 2 and 3, which leaves nothing at 4.
  const Case cases[] = {{1, sub, 0}, {2, carton, 11}, {3, carton, 12}, {4, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    zdoc_tag* found = nullptr;
    // Starting at -1 proves that the failing lookup writes 0 too.
    int identity = -1;
    EXPECT_EQ(findembeddeddesign(&doc, true, c.index, true, &found, &identity), c.want != nullptr);
    EXPECT_EQ(found, c.want);
    EXPECT_EQ(identity, c.identity);
  }
}

}  // namespace
