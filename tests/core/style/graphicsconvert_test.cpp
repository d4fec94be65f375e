// Output items restyled by the output's graphics records.
#include "core/style/graphicsconvert.h"

#include <cstddef>

#include "core/model/itemlist.h"
#include "core/style/dimfields.h"
#include "tests/core/model/designfixture.h"

namespace {

// Items are placed straight into the document's tree, and each conversion runs on an environment
// built for one section.
class GraphicsConvert : public DesignTest {
 protected:
  zdimitem* adddim(zitemtree* section, int number, int kind, float value, int units) {
    zitem* item = nullptr;
    allocitem(&item, kind);
    zdimitem* d = asdim(item);
    d->itemnum = static_cast<uint16_t>(number);
    d->typecode = 20;
    d->pts.kind = static_cast<int16_t>(kind);
    d->pts.b = {value, 0};
    d->pts.h = {value, -5};
    d->value = value;
    d->cell.size = 2;
    dimunits(d) = static_cast<int16_t>(units);
    additemnode(&doc, d, section, nullptr);
    return d;
  }
  // Gives 1 when something was changed and 0 otherwise. Messages raised on the way are dropped, so
  // the tests judge by the result and the items.
  int convert(zitemtree* section, const void* first, const void* second) {
    zenviron e{};
    initenviron(&doc, section, &e);
    const int changed = convertoutputgraphics(&e, first, second);
    clearmsg();
    return changed;
  }
  // The item of that number directly in the section; the test stops on none.
  static zitem* itemat(zitemtree* section, int number) {
    zitem* found = nullptr;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->firstnum == number) found = n->item;
    });
    if (found == nullptr) ADD_FAILURE() << "no item " << number;
    // ADD_FAILURE records the failure without leaving the function, so callers that dereference
    // the result at once still need an item to look at.
    static zlineitem none{};
    return found != nullptr ? found : &none;
  }
};

TEST_F(GraphicsConvert, EntriesRestyleGraphicsInSubSectionsButNotOtherKinds) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);  // rule type 1
  zitemtree* sub = addsection(doc.rootsection, "A", 200);
  addline(sub, 100, 0, 0, 0, 10);
  zlineitem* other = asline(line(300, 0, 0, 5, 5, 7));
  additemnode(&doc, other, doc.rootsection, nullptr);
  const zoutgraphicsentry entries[] = {{1, -1, 30, 0.0f}, {2, 1, 4, 0.0f}};
  // The conversion flag is 0 here and the entries still apply: the flag matters to
  // wantsgraphicsconversion, not to the conversion itself. The second entry turns rule type 1 into
  // 4; the 30 of the first is for another kind and must not show up on a line.
  const zoutgraphics first{sizeof(zoutgraphics), 0, 2, entries};
  EXPECT_EQ(convert(doc.rootsection, &first, nullptr), 1);
  // Looked up again so that the test does not depend on the old node pointer outliving the
  // conversion.
  sub = sec("A");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(ashdr(itemat(doc.rootsection, 100))->typecode, 4);
  EXPECT_EQ(ashdr(itemat(sub, 100))->typecode, 4);
  EXPECT_EQ(ashdr(itemat(doc.rootsection, 300))->typecode, 7);  // no entry for code 7
  // Converted already: nothing changes the second time.
  EXPECT_EQ(convert(doc.rootsection, &first, nullptr), 0);
  EXPECT_EQ(convert(doc.rootsection, nullptr, nullptr), 0);
}

// A value of 25.4 in unit 2 becomes 1.0 in unit 1, a division by 25.4. Head type 3 is taken over,
// while a head class of -1 leaves the item's own class alone, which is why that class is noted
// before the conversion.
TEST_F(GraphicsConvert, TheDimensionStyleConvertsUnitsAndSetsArrowheads) {
  zdimitem* mm = adddim(doc.rootsection, 100, ITEM_DIM1, 25.4f, 2);
  zdimitem* angle = adddim(doc.rootsection, 200, ITEM_DIM2, 30.0f, 0);
  zoutdimstyle style{};
  style.size = sizeof style;
  style.format = zdimplotformat{1, 'D', 3, 2, 0, 0};
  style.headtype = 3;
  style.headclass = -1;
  const int16_t oldclass = dimheadclass(mm);
  EXPECT_EQ(convert(doc.rootsection, nullptr, &style), 1);
  mm = asdim(itemat(doc.rootsection, 100));
  EXPECT_NEAR(mm->value, 1.0f, 1e-5);
  EXPECT_EQ(dimunits(mm), 1);
  EXPECT_EQ(dimheadtype(mm), 3);
  EXPECT_EQ(dimheadclass(mm), oldclass);
  angle = asdim(itemat(doc.rootsection, 200));
  EXPECT_FLOAT_EQ(angle->value, 30.0f);  // angles have no units
  EXPECT_EQ(dimheadtype(angle), 0);
}

TEST_F(GraphicsConvert, FieldsPastTheFilledSizeAreNotRead) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  const zoutgraphicsentry entries[] = {{0, -1, 4, 0.0f}};
  // Filled up to the conversion flag only: the entries are not there.
  const zoutgraphics shortfirst{offsetof(zoutgraphics, count), 1, 1, entries};
  // The size field decides which members count as filled in. It ends before the entry count here,
  // so the flag is read and conversion is wanted, yet the entry is ignored and the line keeps rule
  // type 1.
  EXPECT_TRUE(wantsgraphicsconversion(&shortfirst, nullptr));
  EXPECT_EQ(convert(doc.rootsection, &shortfirst, nullptr), 0);
  EXPECT_EQ(ashdr(itemat(doc.rootsection, 100))->typecode, 1);
  const zoutgraphics tiny{1, 1, 1, entries};  // not even the flag
  EXPECT_FALSE(wantsgraphicsconversion(&tiny, nullptr));
  zoutdimstyle style{};
  style.size = offsetof(zoutdimstyle, format);  // no format
  adddim(doc.rootsection, 200, ITEM_DIM1, 25.4f, 2);
  EXPECT_EQ(convert(doc.rootsection, nullptr, &style), 0);
  EXPECT_FLOAT_EQ(asdim(itemat(doc.rootsection, 200))->value, 25.4f);
  // A second record asks for conversion whatever it holds.
  EXPECT_TRUE(wantsgraphicsconversion(nullptr, &style));
  // A complete record with the flag at 0 asks for no conversion, even though it holds an entry.
  const zoutgraphics off{sizeof(zoutgraphics), 0, 1, entries};
  EXPECT_FALSE(wantsgraphicsconversion(&off, nullptr));
}

}  // namespace
