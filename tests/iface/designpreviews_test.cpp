// The design-tool previews, printed-graphics services and selection records
// exported to the front end: without a document, view or record each
// answers its failure value and leaves no context current; the rows whose
// core routine has not landed answer "NOTIMP"; one real call each where it
// is cheap.
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>
#include <iterator>
#include <fstream>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/cmds/pastedistribution.h"
#include "core/func/docvars.h"
#include "core/graphics/dynartwork.h"
#include "core/graphics/filewindows.h"
#include "core/graphics/flaplog.h"
#include "core/graphics/images.h"
#include "core/model/itemrefs.h"
#include "core/model/pastebuffer.h"
#include "core/model/plothints.h"
#include "core/model/selitems.h"
#include "iface/designpreviews.h"
#include "iface/documents.h"
#include "iface/printgraphics.h"
#include "iface/selectionrecords.h"
#include "tests/core/model/designfixture.h"

namespace {

// Returns the pending six-character message code and blanks it in the shared work record, so a
// code read for a failure text does not leak into the next check. Six blanks mean that no message
// was pending.
std::string takecode() {
  std::string c(gwork->messagecode, 6);
  std::memcpy(gwork->messagecode, "      ", 6);
  return c;
}

class IfaceDesignPreviews : public DesignTest {
 protected:
  // The default pair is cleared before the base set-up runs, so nothing the base makes current is
  // undone here. The checks below that no document is current depend on there being no default
  // pair.
  void SetUp() override {
    setdefaultdocview(nullptr, nullptr);
    DesignTest::SetUp();
  }
};

// Runs with no current pair and passes null for most inputs. Out parameters are filled with a
// marker beforehand, so the checks can tell a callee that clears its output from one that leaves
// it alone.
TEST_F(IfaceDesignPreviews, MissingInputsGiveFailureValues) {
  isetcurrdocview(nullptr, nullptr);
  char text[1024] = "x";
  zitem* items = reinterpret_cast<zitem*>(this);  // any non-null value to be overwritten
  float value = 5.0f;

  // The count of 9 is planted: reading 0 afterwards shows that the record is cleared even though
  // the call fails.
  zpastedistribution pd{};
  pd.count = 9;
  EXPECT_EQ(iGetPasteDistribution(nullptr, 0, 0, nullptr, &pd), 0);
  EXPECT_EQ(pd.count, 0);
  EXPECT_EQ(iDistributeSelection(nullptr, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(icopypastedoc(nullptr, nullptr, {0, 0}, 1), 0);
  // A valid document with a null source gets past the document check, so this is the case where a
  // context could be left behind. The next line checks that it is not.
  EXPECT_EQ(icopypastedoc(&doc, nullptr, {0, 0}, 1), 0);
  EXPECT_EQ(getcurdoc(), nullptr) << "the bracket clears the context";
  EXPECT_EQ(igetlassodragitems(nullptr, nullptr, 1, nullptr, nullptr, nullptr, 1, 1), nullptr);
  EXPECT_EQ(idragOffLines(nullptr, 2.0f, 0), nullptr);
  EXPECT_EQ(igetDragOffset(nullptr, nullptr, &value, text), 0);
  char upper[256] = "x", lower[256] = "x";
  EXPECT_EQ(igettrimpdata(nullptr, nullptr, "(,1.00)", {0, 0}, upper, lower), 0);
  EXPECT_EQ(upper[0], '\0');
  // Failure is -1 here, not 0. The real call further down answers 1.
  EXPECT_EQ(iTwoSidedAgainstPath(nullptr, nullptr, ""), -1);
  zcoord_tag at{};
  EXPECT_EQ(itrimdirection(nullptr, nullptr, nullptr, "(,1.00)", {0, 0}, &at), 0);
  // Document and view are given and only the item is missing, so again the call must clear the
  // context on its failure path.
  EXPECT_EQ(itrimdirection(&doc, &view, nullptr, "(,1.00)", {0, 0}, &at), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  // The buffer went through igetDragOffset above, so the marker is written again. This call must
  // leave the text untouched, whereas igetfillpanelpoint2 below must empty it.
  std::strcpy(text, "x");
  igetreblendiref(nullptr, nullptr, "(,1.00)", "(,2.00)", 1, text);
  EXPECT_EQ(text[0], 'x') << "nothing written";
  EXPECT_EQ(igetaligneddimlines(nullptr, nullptr, 1, nullptr, "", {0, 0}, 0, {0, 1}, &items, text), 0);
  zitem* curves = items;
  igettextoutline(nullptr, nullptr, nullptr, "", "", 0, nullptr, 0, &items, &curves);
  EXPECT_EQ(curves, nullptr);
  // Both output pointers may be null too; the call only has to return.
  igettextoutline(nullptr, nullptr, nullptr, "", "", 0, nullptr, 0, nullptr, nullptr);

  EXPECT_EQ(imakevarnish(nullptr, nullptr, 1, 2, "", &items), 0);
  EXPECT_EQ(items, nullptr);
  iadd_extend_item(nullptr, nullptr, nullptr, nullptr, nullptr);  // hints are required: nothing done
  EXPECT_EQ(iDynamicArtDrag(nullptr, 1, ""), nullptr);
  EXPECT_EQ(iDynamicArtOffset(nullptr, nullptr), 0.0f);
  EXPECT_EQ(iDynamicArtPosDrag(nullptr, 1, nullptr, nullptr, false), nullptr);
  iDelDynamicArtData(nullptr);
  EXPECT_EQ(iIsSelDynamicArtRect(nullptr, nullptr), 0);
  EXPECT_EQ(iGetDynamicArtFontLog(nullptr, 0, nullptr), 0);
  EXPECT_TRUE(iGetFileWindowList(nullptr, 1).empty());
  iFreeFilewinTypeList(nullptr);
  EXPECT_EQ(icheckreportfilenumbers(nullptr), 0);
  idelpritem(nullptr);
  // A position that is not in the list gives -1, while the search by name below gives 0 when
  // nothing matches.
  EXPECT_EQ(igetprintitemid(nullptr, 1), -1);
  // The record lies on the stack, so igetprintitems may only overwrite the pointer and must not
  // free what it pointed to. Releasing an earlier list is therefore up to the caller.
  zprintitem held{};
  zprintitem* list = &held;
  igetprintitems(nullptr, &list);
  EXPECT_EQ(list, nullptr) << "the list is replaced, not kept";
  EXPECT_EQ(ifindprintitemidbyname(nullptr, "A"), 0);
  EXPECT_EQ(ifindprintitemidbyname(&doc, nullptr), 0);
  EXPECT_EQ(inewimagepal(0), nullptr);
  EXPECT_EQ(isavebitmapimage(nullptr, nullptr, nullptr, 2, 0, "x.png", text), 0);
  std::strcpy(text, "x");
  EXPECT_EQ(igetfillpanelpoint2(nullptr, nullptr, nullptr, {0, 0}, text), 0);
  EXPECT_EQ(text[0], '\0');
  // Checked once after the whole run: no call has left a document or view current, or a message
  // code pending.
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(getcurview(), nullptr);
  EXPECT_TRUE(msgok());
}

// Writes a one-line design to a file and reads it back whole. Finding both the opening and the
// closing tag shows that the output was finished and not just begun.
TEST_F(IfaceDesignPreviews, TheWorkingSectionWritesAsQsvg) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  // The process number in the name keeps test processes that run side by side from writing the
  // same file.
  const std::string file = ::testing::TempDir() + "/designpreviews_" + std::to_string(::getpid()) + ".qsv";
  EXPECT_EQ(iWriteQSVG(&doc, &view, file.c_str()), 0);
  std::ifstream in(file);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("<QSVG minx="), std::string::npos);
  EXPECT_NE(all.find("</QSVG>"), std::string::npos);
  std::remove(file.c_str());
  // A path that cannot be opened gives -1, and the context must be cleared after that failure as
  // well.
  EXPECT_EQ(iWriteQSVG(&doc, &view, "/nonexistent/folder/x.qsv"), -1);
  EXPECT_EQ(getcurdoc(), nullptr);
}

// The pick searches only the selection entries passed in, not the whole section. The same entries
// serve three picks: a plain one, one with a snap word and one that misses.
TEST_F(IfaceDesignPreviews, APromptPickAmongTheSelectedItems) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 0, 1, 10, 1);
  // Only the item at 1 is selected, though the one at 0 lies nearer.
  zselitemref* entries = makeselitemref(&doc.workenv, 200);
  zpickresult pick{};
  int aligned = -1;
  // The point is 0.2 from the unselected line at 0 and 0.8 from the selected one at 1. With an
  // aperture of 1.0 both are in reach, so taking the line at 1 proves that the selection decides.
  // The call returns the result record it was given.
  EXPECT_EQ(iprompt_select_sel(&pick, &doc, &view, {5, 0.2f}, 1.0f, entries, 0, 0, &aligned, 0), &pick);
  ASSERT_NE(pick.item, nullptr);
  EXPECT_FLOAT_EQ(asline(pick.item)->geom.starty, 1.0f);
  EXPECT_EQ(aligned, 0);
  EXPECT_EQ(pick.snapped, 0);
  // The record is used again, so what the last pick left in it is released first.
  clearpickresult(&pick);
  // A snap word takes the end within the aperture.
  iprompt_select_sel(&pick, &doc, &view, {9.6f, 1.2f}, 1.0f, entries, 0x8600, 0, &aligned, 0);
  // The point (9.6, 1.2) is about 0.45 from the end (10, 1), inside the aperture. The picked point
  // becomes that end, and aligned turns from 0 to 1.
  ASSERT_NE(pick.item, nullptr);
  EXPECT_EQ(aligned, 1);
  EXPECT_FLOAT_EQ(pick.point.x, 10.0f);
  clearpickresult(&pick);
  // Outside the aperture nothing is picked.
  iprompt_select_sel(&pick, &doc, &view, {5, 4}, 1.0f, entries, 0, 0, &aligned, 0);
  // The point (5, 4) is 3 units from the selected line, beyond the aperture of 1.0. A miss empties
  // the item and is no error, so the message code stays blank.
  EXPECT_EQ(pick.item, nullptr);
  EXPECT_EQ(takecode(), "      ");
  idelselitemlst_impl(&entries);
  // Puts the fixture's pair back as the current one, since the exported calls clear the context.
  setcurdoc(&doc);
  setcurview(&view);
}

// A selected group brings the items inside it, down through its own
// groups; the pick names the item through the group's path.
TEST_F(IfaceDesignPreviews, APromptPickLooksInsideTheSelectedGroups) {
  // Three levels are built: a line at y 0 beside the group, one at y 5 in group G and one at y 9
  // in group H inside G. Selecting number 200 in the working section brings in G.
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  zitemtree* group = addsection(doc.rootsection, "G", 200);
  addline(group, 100, 0, 5, 10, 5);
  zitemtree* inner = addsection(group, "H", 200);
  addline(inner, 100, 0, 9, 10, 9);
  zselitemref* entries = makeselitemref(&doc.workenv, 200);
  zpickresult pick{};
  int aligned = -1;
  // The point is about 0.22 from the end (10, 5) of the line in G, so the snap word takes that
  // end.
  iprompt_select_sel(&pick, &doc, &view, {9.8f, 5.1f}, 1.0f, entries, 0x8600, 0, &aligned, 0);
  ASSERT_NE(pick.item, nullptr);
  EXPECT_EQ(aligned, 1);
  EXPECT_FLOAT_EQ(pick.point.y, 5.0f);
  // The environment names the group that directly holds the picked item, and a path length above 0
  // shows that the item was reached through a group.
  EXPECT_EQ(pick.env.node, group);
  EXPECT_GT(pick.pathlen, 0);
  clearpickresult(&pick);
  // The line in H is 0.3 away, so the search has to go down two groups, and the environment must
  // then name H and not G.
  iprompt_select_sel(&pick, &doc, &view, {5, 8.7f}, 1.0f, entries, 0, 0, &aligned, 0);
  ASSERT_NE(pick.item, nullptr);
  EXPECT_FLOAT_EQ(asline(pick.item)->geom.starty, 9.0f);
  EXPECT_EQ(pick.env.node, inner);
  clearpickresult(&pick);
  // The line beside the group is not selected.
  iprompt_select_sel(&pick, &doc, &view, {5, 0.1f}, 1.0f, entries, 0, 0, &aligned, 0);
  // The line at y 0 is only 0.1 away but not selected, and the nearest selected one is 4.9 away,
  // so nothing is picked.
  EXPECT_EQ(pick.item, nullptr);
  idelselitemlst_impl(&entries);
  setcurdoc(&doc);
  setcurview(&view);
}

// Names must match over their whole length, with case ignored: "BLACK" finds "Black", but the
// shorter "Blac" gives 0.
TEST_F(IfaceDesignPreviews, PrintItemsFoundByNameWithoutRegardToCase) {
  zprintitem items[2]{};
  std::strcpy(items[0].name, "Black");
  items[0].id = 7;
  items[0].next = &items[1];
  std::strcpy(items[1].name, "White");
  items[1].id = 9;
  ASSERT_EQ(isetprintitems_impl(&doc, items), 1);
  EXPECT_EQ(ifindprintitemidbyname(&doc, "BLACK"), 7);
  EXPECT_EQ(ifindprintitemidbyname(&doc, "black"), 7);
  EXPECT_EQ(ifindprintitemidbyname(&doc, "wHITE"), 9);
  EXPECT_EQ(ifindprintitemidbyname(&doc, "Blac"), 0);
  zprintitem* list = nullptr;
  // The list handed out is deleted below although the items set were stack records, so it has to
  // consist of separate records that the caller owns.
  igetprintitems(&doc, &list);
  // Positions count from 1: position 2 is "White" with id 9, and position 3 is past the end.
  EXPECT_EQ(igetprintitemid(list, 2), 9);
  EXPECT_EQ(igetprintitemid(list, 3), -1);
  idelpritem(&list);
  EXPECT_EQ(list, nullptr);
  list = inewpritem();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(igetprintitemid(list, 1), list->id);
  idelpritem(&list);
  EXPECT_EQ(getcurdoc(), nullptr);
}

TEST_F(IfaceDesignPreviews, RealCallsReachTheirBodies) {
  // A held design pasted into the document becomes a paste entry.
  auto* src = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  // The source is a bare zeroed record, so it must be initialised before a root section and items
  // are hung on it.
  iinitdoc(src);
  src->rootsection = newnamedtreenode("");
  zitemtree* s = addsection(src->rootsection, "A", 100);
  zitem* l = line(100, 0, 0, 5, 0);
  additemnode(src, l, s, nullptr);
  ASSERT_EQ(icopypastedoc(&doc, src, {0, 0}, 1), 1);
  // Only the record itself is freed. The tree that was pasted from it is left alone, because paste
  // entry 1 must still be found in the document.
  std::free(src);
  EXPECT_NE(getpastesection(&doc, 1), nullptr);

  additemnode(&doc, line(100, 0, 0, 5, 0), doc.rootsection, nullptr);
  EXPECT_EQ(iTwoSidedAgainstPath(&doc, &view, "(,1.00)"), 1);
  EXPECT_EQ(getcurdoc(), nullptr);

  zplothints hints{};
  iinitplothints_impl(&hints);
  zitem* extended = line(300, 0, 0, 5, 0);
  iadd_extend_item(&doc, &view, &hints, extended, &doc.workenv);
  EXPECT_TRUE(msgok()) << takecode();
  ASSERT_NE(view.extlist1, nullptr);
  EXPECT_EQ(view.extlist1->number, 300);
  EXPECT_NE(view.extlist1->item, extended) << "the list keeps its own copy";
  // The caller still owns the line it passed in. It can be deleted while the view's list is in
  // use, because the list holds a copy.
  idelitemlist_impl(&extended);
  EXPECT_EQ(hints.hintword3 & 0xff, 1) << "the highlighting is redrawn";
  freeextendlist(&view.extlist1);

  EXPECT_TRUE(iGetFileWindowList(&doc, 3).empty());
  EXPECT_EQ(icheckreportfilenumbers(&doc), 0);
  zimagepal* pal = inewimagepal(4);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal->count, 4);
  freeimagepal(pal);
  // A zeroed record stands for artwork data that holds nothing: the test for a selected rectangle
  // answers 0 and deletion must cope with it.
  zDynamicArtData art{};
  EXPECT_EQ(iIsSelDynamicArtRect(&art, nullptr), 0);
  iDelDynamicArtData(&art);
  EXPECT_TRUE(msgok()) << takecode();
  zflaplogtexts texts{};
  EXPECT_EQ(iGetDynamicArtFontLog(&doc, 0, &texts), 1);
  // A rfind from position 0 is a prefix test: the log has to begin with " FONT ".
  EXPECT_EQ(std::string(texts.fonts).rfind(" FONT ", 0), 0u);
}

}  // namespace
