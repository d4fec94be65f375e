// The import dialog's attribute references: picked and typed attributes,
// their sections and the rule types given to their lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/exchange/importforeign.h"
#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/selitems.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "tests/core/scratchdir.h"

namespace {

// One LINE entity as DXF pairs of group code and value: 8 is the layer, 10 and 20 the start, 11
// and 21 the end.
std::string line(const std::string& layer, float x1, float y1, float x2, float y2) {
  return "0\nLINE\n8\n" + layer + "\n10\n" + std::to_string(x1) + "\n20\n" + std::to_string(y1) + "\n11\n" +
         std::to_string(x2) + "\n21\n" + std::to_string(y2) + "\n";
}

// A document imported from a DXF file with one line for each layer given. It owns the document and
// brings back the current document it found, so tests can build one without disturbing each other.
struct design {
  zdoc_tag* doc;
  zdoc_tag* saved;
  explicit design(const std::vector<std::string>& layers) {
    std::string ents;
    float y = 0;
    for (const std::string& l : layers) {
      ents += line(l, 0, y, 10, y);
      // The line of the layer with index i runs from (0, 10 * i) to (10, 10 * i). Tests rely on
      // this to pick by point and to know the order in rules().
      y += 10;
    }
    const std::string path = scratchdir("attrrefs") + "/d.dxf";
    // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
    // before the import opens it.
    std::ofstream(path, std::ios::binary) << "0\nSECTION\n2\nENTITIES\n" + ents + "0\nENDSEC\n0\nEOF\n";
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path.c_str());
    saved = getcurdoc();
    // Without this, a message left by earlier work would fail the check after the import.
    clearmsg();
    importforeignfile(doc, 4, 0, "", 0);
    EXPECT_TRUE(msgok());
  }
  ~design() {
    // The current document is set back before this one is freed, so that it cannot point at
    // released memory.
    setcurdoc(saved);
    freedoc(doc);
    std::free(doc);
  }
  // Type codes of the line items in the order of the section tree. The walk goes down into each
  // node that has a header, so lines in nested sections count too, and leaves of other kinds are
  // skipped.
  std::vector<int> rules() {
    std::vector<int> out;
    // A std::function, captured by reference, because the lambda has to call itself by name.
    std::function<void(zitemtree*)> walk = [&](zitemtree* s) {
      foreachsectionentry(s, [&](zitemtree* n) {
        if (n->kind == TREE_LEAF && n->item->type == ITEM_LINE) out.push_back(asline(n->item)->typecode);
        else if (n->header != nullptr) walk(n);
      });
    };
    walk(doc->rootsection);
    return out;
  }
};

// An attribute pattern; attributes not given become "*", which lets any value through. The texts
// are copied without a length check, so pass only short literals.
zimpattr pattern(const char* a1, const char* a2 = "*", const char* a3 = "*") {
  zimpattr p;
  std::memset(&p, 0, sizeof p);
  std::strcpy(p.attrs[0], a1);
  std::strcpy(p.attrs[1], a2);
  std::strcpy(p.attrs[2], a3);
  std::strcpy(p.attrs[3], "*");
  return p;
}

int refcount(zselitemref* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

}  // namespace

TEST(AttrRefs, LoadAndPick) {
  design d({"A", "B", "C"});
  zimpattrlist records;
  int count = 0;
  ASSERT_EQ(iload_impattrs_impl(d.doc, 1, nullptr, nullptr, &records, &count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(records.records[2].attrs[0], "C");
  // Loading sets the type codes to 0. Without a load they stay as imported, as in
  // TheCallersFilterLimitsFindsAndChanges, where the lines read 1, 2, 3, 4.
  EXPECT_EQ(d.rules(), std::vector<int>({0, 0, 0}));
  freeimpattrs(&records);

  zselitemref* list = nullptr;
  zimpattr picked;
  // The middle of the third line, which runs from (0, 20) to (10, 20). The nearest other line is
  // 10 away, so only "C" can be meant.
  zcoord_tag at{5.0f, 20.0f};
  ASSERT_EQ(iget_selattr_itemref_impl(d.doc, &at, 1.0f, nullptr, nullptr, &list, &picked), 1);
  EXPECT_STREQ(picked.attrs[0], "C");
  ASSERT_EQ(refcount(list), 1);
  EXPECT_EQ(list->ranges != nullptr, true);
  idelselitemlst_impl(&list);

  // A plain section inside the attribute group still names the group's
  // attribute.
  zitemtree* group = nullptr;
  // Attribute sections have class codes counting up from 2001 in layer order, so 2003 is the
  // section of "C".
  foreachsectionentry(d.doc->rootsection, [&](zitemtree* n) {
    if (n->header != nullptr && n->header->classcode == 2003) group = n;
  });
  ASSERT_NE(group, nullptr);
  zitemtree* inner = newnamedtreenode("X");
  addsectionnode(inner, "X         ", 5000, group);
  // With class code 0 the inner section has no attribute of its own, and the name can come only
  // from the section around it.
  inner->header->classcode = 0;
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  // The item is filled by hand, so the length has to agree with the end points (0, 25) and (10,
  // 25). At y = 25 it is 5 away from the imported line of "C", which keeps the second pick apart
  // from the first.
  asline(item)->geom.length = 10;
  asline(item)->geom.radius = -1;
  asline(item)->geom.startx = 0;
  asline(item)->geom.starty = 25;
  asline(item)->geom.endx = 10;
  asline(item)->geom.endy = 25;
  asline(item)->itemnum = 1;
  additemnode(d.doc, item, findsubsection(group, "X"), nullptr);
  zcoord_tag at2{5.0f, 25.0f};
  EXPECT_EQ(iget_selattr_itemref_impl(d.doc, &at2, 1.0f, nullptr, nullptr, &list, &picked), 1);
  EXPECT_STREQ(picked.attrs[0], "C");
  idelselitemlst_impl(&list);
  clearmsg();
}

TEST(AttrRefs, PatternsAndRuleTypes) {
  design d({"3", "12345", "7", "4"});
  int count = 0;
  // Without a record list the call still counts the attributes.
  iload_impattrs_impl(d.doc, 1, nullptr, nullptr, nullptr, &count);
  EXPECT_EQ(count, 4);
  zselitemref* list = nullptr;
  const zimpattr range = pattern("1..5");
  // "7" lies outside the range.
  EXPECT_EQ(iget_sameattr_itemref_impl(d.doc, &range, nullptr, nullptr, &list), 1);
  EXPECT_EQ(refcount(list), 2);  // "3" and "4"; five digits are text
  const zimpattr four = pattern("4");
  // The range without the excluded "4" leaves "3". The list still holds two references on entry,
  // so a count of 1 also shows that the call starts the list anew instead of adding to it.
  EXPECT_EQ(iget_inputattr_itemref_impl(d.doc, nullptr, nullptr, &range, &four, 1, &list), 1);
  EXPECT_EQ(refcount(list), 1);
  // One number, or an open range, is a range too.
  const zimpattr one = pattern("003");
  EXPECT_EQ(iget_sameattr_itemref_impl(d.doc, &one, nullptr, nullptr, &list), 1);
  EXPECT_EQ(refcount(list), 1);
  // Finds "7" and "4"; "12345" stays out here too, although it is larger than 4.
  const zimpattr open = pattern("4..");
  EXPECT_EQ(iget_sameattr_itemref_impl(d.doc, &open, nullptr, nullptr, &list), 1);
  EXPECT_EQ(refcount(list), 2);
  const zimpattr none = pattern("99..100");
  EXPECT_EQ(iget_sameattr_itemref_impl(d.doc, &none, nullptr, nullptr, &list), 0);
  EXPECT_EQ(list, nullptr);

  markedits();
  const uint32_t before = treeeditstamp(d.doc->rootsection);
  // The same range and exclusion as in the find above, so only the line of "3" gets type 5.
  EXPECT_EQ(ichange_attr_linetype_impl(d.doc, nullptr, nullptr, &range, &four, 1, 5, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(d.rules(), std::vector<int>({5, 0, 0, 0}));
  // Records kept of the design see that its lines changed.
  EXPECT_NE(treeeditstamp(d.doc->rootsection), before);
  const zimpattr kept = pattern("7");
  // The pattern names what to keep: each line but that of "7" gets 99, even the one just set to 5.
  // With no pattern, the next call takes "7" as well.
  EXPECT_EQ(idelete_defaultattr_impl(d.doc, nullptr, nullptr, &kept, 1), 1);
  EXPECT_EQ(d.rules(), std::vector<int>({99, 99, 0, 99}));
  EXPECT_EQ(idelete_defaultattr_impl(d.doc, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(d.rules(), std::vector<int>({99, 99, 99, 99}));
  clearmsg();
}

TEST(AttrRefs, TheCallersFilterLimitsFindsAndChanges) {
  design d({"3", "12345", "7", "4"});
  const zimpattr range = pattern("1..5");
  // A class criterion of the first attribute's sections only.
  zseldata first;
  iinitseldata_impl(&first);
  // Class 2001 is the section of "3". The range alone would also find "4", so a count of 1 shows
  // that the filter is applied.
  first.blocks = parserangetext("2001", SELK_CLASSES);
  zselitemref* list = nullptr;
  EXPECT_EQ(iget_sameattr_itemref_impl(d.doc, &range, &first, nullptr, &list), 1);
  EXPECT_EQ(refcount(list), 1);
  EXPECT_EQ(iget_inputattr_itemref_impl(d.doc, &first, nullptr, &range, nullptr, 0, &list), 1);
  EXPECT_EQ(refcount(list), 1);
  idelselitemlst_impl(&list);
  // The change keeps the caller's kinds but not its classes: texts only
  // change no line; every kind changes both matching attributes.
  zseldata texts;
  iinitseldata_impl(&texts);
  clearselflags(&texts);
  // The flags were all cleared before, so texts are the only kind left on.
  texts.kindflags[4] = 1;
  // The result is 1 although no line changes: the attributes matched, and the kinds only limit
  // which items are touched.
  EXPECT_EQ(ichange_attr_linetype_impl(d.doc, &texts, nullptr, &range, nullptr, 0, 5, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(d.rules(), std::vector<int>({1, 2, 3, 4}));
  EXPECT_EQ(ichange_attr_linetype_impl(d.doc, &first, nullptr, &range, nullptr, 0, 5, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(d.rules(), std::vector<int>({5, 2, 3, 5}));
  // The caller's filter is left as it was.
  ASSERT_NE(first.blocks, nullptr);
  // Still the single range parsed above, so the calls have added no criterion of their own to the
  // caller's list.
  EXPECT_EQ(first.blocks->nextrange, nullptr);
  idelseldata_impl(&first);
  idelseldata_impl(&texts);
  clearmsg();
}

TEST(AttrRefs, DesignWithoutAttributes) {
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  zimpattrlist records;
  // Starts at 7 so that the 0 checked below must have been written by the call.
  int count = 7;
  EXPECT_EQ(iload_impattrs_impl(doc, 1, nullptr, nullptr, &records, &count), 0);
  EXPECT_EQ(count, 0);
  const zimpattr any = pattern("*");
  EXPECT_EQ(idelete_defaultattr_impl(doc, nullptr, nullptr, nullptr, 0), 0);
  zselitemref* list = nullptr;
  EXPECT_EQ(iget_sameattr_itemref_impl(doc, &any, nullptr, nullptr, &list), 0);
  // Finding nothing gives the result 0 but no message.
  EXPECT_TRUE(msgok());
  freedoc(doc);
  std::free(doc);
}
