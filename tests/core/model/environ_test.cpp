/*
 * Builds small section trees under a fixture document and checks environments, the records that
 * pair a document and a node with the chain of includes leading there. An environment starts at
 * depth 0 through initenviron, goes down with enterenvinclude and up with leaveenvinclude, and
 * calcenvtransform works out the transform for the place reached. Paths, depths, transforms and
 * refused entries are compared with known values. The current document and view are global, so the
 * fixture swaps in its own and puts the earlier ones back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zitemtree* addsection(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  ijointree_impl(n, parent);
  return n;
}

// The document behind file is reached later as header->placement->document. Naming the family
// document's own file gives back that very document; a new one gets its rootsection from the
// caller.
zitemtree* addinclude(zdoc_tag* family, zitemtree* parent, const char* name, const char* file, int number,
                      const ztransform_tag& t) {
  zitemtree* n = newnamedtreenode(name);
  n->kind = TREE_INCLUDE;
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  makeincludeplacement(n, file, &t, family);
  ijointree_impl(n, parent);
  return n;
}

// The direct sub-section of that name (section nodes change place when the
// tree splits them, so tests look them up after building).
zitemtree* findsec(zitemtree* n, const char* name) {
  if (n == nullptr || n->kind == TREE_LEAF) return nullptr;
  for (zitemtree* c : {n->left, n->right}) {
    if (c == nullptr) continue;
    // A node with a header is a section: its name is compared but its inside is not searched, so
    // deeper sections are not returned. A node without one is merely passed through.
    if (c->header != nullptr) {
      char padded[10];
      // Stored names are ten characters filled with blanks. Padding the same way keeps "A" from
      // matching "AB"; name may hold ten characters at most, the size of the buffer.
      std::memset(padded, ' ', sizeof padded);
      std::memcpy(padded, name, std::strlen(name));
      if (std::memcmp(c->header->name, padded, 10) == 0) return c;
    } else if (zitemtree* f = findsec(c, name)) {
      return f;
    }
  }
  return nullptr;
}

std::string path(const zenviron& env) {
  char text[4096];
  getenvironpath(&env, text, sizeof text);
  return text;
}

std::string relative(const zenviron& a, const zenviron& b) {
  char text[4096];
  getrelativepath(&a, &b, text, sizeof text);
  return text;
}

struct EnvironTest : ::testing::Test {
  zdoc_tag doc{};
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = nullptr;
  zitemtree* layer = nullptr;
  void SetUp() override {
    saveddoc = getcurdoc();
    savedview = getcurview();
    clearmsg();
    initdoc(&doc);
    setcurdoc(&doc);
    setcurview(nullptr);
    // The root's empty name adds nothing to a path, so the layer reads ":L1".
    doc.rootsection = newnamedtreenode("");
    layer = addsection(doc.rootsection, "L1", 100);
  }
  void TearDown() override {
    freedoc(&doc);
    setcurdoc(saveddoc);
    setcurview(savedview);
    // RelativePaths sets this flag; cleared here, it cannot reach the next test.
    gwork->fullpathflag = 0;
    clearmsg();
  }
  zenviron at(zitemtree* node) {
    zenviron env;
    initenviron(&doc, node, &env);
    return env;
  }
};

TEST_F(EnvironTest, LayerOfTheTopDocument) {
  zenviron env = at(layer);
  calcenvtransform(false, &env);
  EXPECT_EQ(env.depth, 0);
  EXPECT_EQ(env.hastransform, 0);
  EXPECT_EQ(path(env), ":L1");
  // The root counts as a level too: root and L1 make 2.
  EXPECT_EQ(envsectiondepth(&env), 2);
  EXPECT_EQ(path(at(doc.rootsection)), ":");
  char text[4096];
  nodepathtext(layer, text);
  EXPECT_STREQ(text, ":L1");
}

TEST_F(EnvironTest, RelativePaths) {
  addsection(doc.rootsection, "A", 200);
  addsection(doc.rootsection, "AB", 300);
  zitemtree* a = findsec(doc.rootsection, "A");
  zitemtree* ab = findsec(doc.rootsection, "AB");
  zitemtree* b = addsection(a, "B", 100);
  EXPECT_EQ(b->header->parentnode, a);
  // A path is shortened only when its section lies in or below the other. "AB" starts with the
  // letters of "A" but is its sibling, so it keeps the full ":AB", and a parent seen from its
  // child keeps ":A".
  struct Case {
    zitemtree* of;
    zitemtree* to;
    const char* expect;
  } cases[] = {
      {b, a, "B"}, {a, a, ""}, {ab, a, ":AB"}, {doc.rootsection, a, ":"}, {a, b, ":A"},
  };
  for (const Case& c : cases) EXPECT_EQ(relative(at(c.of), at(c.to)), c.expect) << c.expect;
  gwork->fullpathflag = 1;
  EXPECT_EQ(relative(at(b), at(a)), ":A:B");
  EXPECT_EQ(relative(at(doc.rootsection), at(a)), ":");
}

TEST_F(EnvironTest, WithinAndSame) {
  zitemtree* a = addsection(doc.rootsection, "A", 200);
  zitemtree* b = addsection(a, "B", 100);
  zenviron ea = at(a);
  zenviron eb = at(b);
  // The first environment is the container, the second the one looked for inside it; a section
  // counts as within itself.
  EXPECT_TRUE(environwithin(&ea, &eb));
  EXPECT_FALSE(environwithin(&eb, &ea));
  EXPECT_TRUE(environwithin(&ea, &ea));
  zenviron other = at(a);
  other.transform = {5.0f, 5.0f, 0.0f, 1.0f, -1.0f, 0.0f};
  other.hastransform = 1;
  // The differing transform does not matter to this comparison, which is why the copy's transform
  // gets a check of its own below.
  EXPECT_TRUE(sameenviron(&ea, &other));
  EXPECT_FALSE(sameenviron(&ea, &eb));
  zenviron copy;
  icopyenviron_impl(&other, &copy);
  EXPECT_TRUE(sameenviron(&copy, &other));
  EXPECT_FLOAT_EQ(copy.transform.tx, 5.0f);
}

TEST_F(EnvironTest, IncludesGivePathsAndComposedTransforms) {
  zitemtree* a = addsection(doc.rootsection, "A", 200);
  const ztransform_tag outer{10.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f};  // quarter turn, then x + 10
  const ztransform_tag inner{1.0f, 2.0f, 2.0f, 0.0f, 0.0f, 2.0f};    // scale 2, then (1, 2)
  zitemtree* inc = addinclude(&doc, a, "INC", "OUTER.DES", 100, outer);
  zdoc_tag* d1 = inc->header->placement->document;
  d1->rootsection = newnamedtreenode("");
  zitemtree* b = addsection(d1->rootsection, "B", 100);
  zitemtree* inc2 = addinclude(&doc, b, "IN2", "INNER.DES", 200, inner);
  zdoc_tag* d2 = inc2->header->placement->document;
  // This root has a name, so "R2" shows up in the path below, while the nameless root of d1 leaves
  // no trace.
  d2->rootsection = newnamedtreenode("R2");
  zitemtree* c = addsection(d2->rootsection, "C", 100);

  zenviron env = at(a);
  ASSERT_TRUE(enterenvinclude(&env, inc));
  EXPECT_EQ(env.document, d1);
  EXPECT_EQ(env.node, d1->rootsection);
  // Entering lands on the included document's root. The test walks on to B by setting node, then
  // has the transform worked out.
  env.node = b;
  calcenvtransform(false, &env);
  EXPECT_EQ(env.depth, 1);
  EXPECT_EQ(path(env), ":A:INC:B");
  EXPECT_EQ(env.hastransform, 1);
  EXPECT_FLOAT_EQ(env.transform.tx, 10.0f);
  EXPECT_FLOAT_EQ(env.transform.m12, -1.0f);

  ASSERT_TRUE(enterenvinclude(&env, inc2));
  env.node = c;
  calcenvtransform(false, &env);
  EXPECT_EQ(path(env), ":A:INC:B:IN2:R2:C");
  // The point (1, 0) of C: inner gives (3, 2), outer then (8, 3).
  const ztransform_tag& t = env.transform;
  EXPECT_FLOAT_EQ(t.tx + t.m11 * 1.0f, 8.0f);
  EXPECT_FLOAT_EQ(t.ty + t.m21 * 1.0f, 3.0f);

  // A command transform comes first of all.
  gwork->cmdtransforms[1] = {0.0f, 100.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  // The current level picks entry 1 of cmdtransforms, and true below asks for it to be taken in.
  // The old index goes back because gwork outlives the test.
  const int16_t saved = gwork->execlevels[gwork->execlevel].transform;
  gwork->execlevels[gwork->execlevel].transform = 1;
  calcenvtransform(true, &env);
  gwork->execlevels[gwork->execlevel].transform = saved;
  // Were the shift applied to the point first, y would stay 3: (1, 100) goes to (3, 202) and on to
  // (-192, 3). As the outermost step it gives 3 + 100.
  EXPECT_FLOAT_EQ(env.transform.ty + env.transform.m21 * 1.0f, 103.0f);

  // Leaving goes back to the sections that hold the includes.
  leaveenvinclude(&env);
  EXPECT_EQ(env.depth, 1);
  EXPECT_EQ(env.node, b);
  EXPECT_EQ(env.document, d1);
  leaveenvinclude(&env, &doc);
  EXPECT_EQ(env.depth, 0);
  EXPECT_EQ(env.node, a);
  EXPECT_EQ(env.document, &doc);
}

TEST_F(EnvironTest, IncludeOfADocumentThatIncludesTheFirstIsRefused) {
  // With this name the second document's include of FIRST.DES resolves to doc itself, closing the
  // circle.
  std::snprintf(doc.docfilename, sizeof doc.docfilename, "FIRST.DES");
  zitemtree* inc = addinclude(&doc, layer, "INC", "SECOND.DES", 200, identitytrans);
  zdoc_tag* second = inc->header->placement->document;
  second->rootsection = newnamedtreenode("");
  zitemtree* back = addinclude(&doc, second->rootsection, "BACK", "FIRST.DES", 100, identitytrans);
  ASSERT_EQ(back->header->placement->document, &doc);
  zenviron env = at(layer);
  ASSERT_TRUE(enterenvinclude(&env, inc));
  zenviron before = env;
  EXPECT_FALSE(enterenvinclude(&env, back));
  EXPECT_TRUE(msgis("RECINC"));
  EXPECT_TRUE(sameenviron(&env, &before));
  EXPECT_EQ(env.document, second);
  // The include back to the first document holds a use of it: give it back
  // before the document itself goes.
  zitemtree* gone = back;
  // Unlinked first, so that the second document's tree keeps no pointer to the deleted node.
  unlinktreenode(gone);
  ideletetree_impl(&gone);
}

TEST_F(EnvironTest, IncludeChainIsRefusedAtItsLimit) {
  // Documents D0 .. D15, each including the next: sixteen includes deep.
  std::vector<zitemtree*> includes;
  zitemtree* holder = layer;
  // Runs one step past the limit: the include at index kMaxIncludeDepth is the one that must be
  // refused. Each document's root holds the next include.
  for (int i = 0; i <= kMaxIncludeDepth; ++i) {
    char file[16];
    std::snprintf(file, sizeof file, "D%d.DES", i);
    zitemtree* inc = addinclude(&doc, holder, "INC", file, 100, identitytrans);
    zdoc_tag* d = inc->header->placement->document;
    d->rootsection = newnamedtreenode("");
    holder = d->rootsection;
    includes.push_back(inc);
  }
  zenviron env = at(layer);
  for (int i = 0; i < kMaxIncludeDepth; ++i) ASSERT_TRUE(enterenvinclude(&env, includes[i])) << i;
  EXPECT_EQ(env.depth, kMaxIncludeDepth);
  zenviron before = env;
  EXPECT_FALSE(enterenvinclude(&env, includes[kMaxIncludeDepth]));
  EXPECT_TRUE(msgis("ENVINC"));
  EXPECT_TRUE(sameenviron(&env, &before));
  clearmsg();
  calcenvtransform(false, &env);
  // The flag is set inside includes even though every placement here is the identity.
  EXPECT_EQ(env.hastransform, 1);
}

TEST_F(EnvironTest, ItemsAreMappedIntoTheSection) {
  zenviron env = at(layer);
  env.hastransform = 1;
  // The transform leads from the section outwards, so the item goes through its inverse: x 10..11
  // becomes 0..1 in the section.
  env.transform = {10.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = 500;
  l->geom = {1.0f, -1.0f, 10.0f, 0.0f, 11.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  zitemtree* node = nullptr;
  doc.tempitems = 1;
  addtransformeditemto(&doc, item, &env, &node);
  ASSERT_NE(node, nullptr);
  // The tree takes over the item itself, not a copy, so l stays usable and the test must not
  // delete it.
  EXPECT_EQ(node->item, item);
  EXPECT_FLOAT_EQ(l->geom.startx, 0.0f);
  EXPECT_FLOAT_EQ(l->geom.endx, 1.0f);
  EXPECT_FLOAT_EQ(layer->extent.xmax, 1.0f);
  EXPECT_EQ(doc.tempitems, 0);
}

}  // namespace
