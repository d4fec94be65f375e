/*
 * Tests mates, labelled sections built around an outline, from the naming of their parts to the
 * commands that make and update them, together with the loop, image and section searches used near
 * them. A mate's settings live in the names and items of its five parts, numbered 100 to 500, so
 * several tests write settings, build a section and read them back from it alone. The command
 * tests go through iexecommands_impl, which returns 1 on success, or 0 with the message text in
 * the buffer. Expected texts are looked up by code instead of being spelled out.
 */
#include "core/geom/mate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../model/designfixture.h"
#include "core/geom/loopwindows.h"
#include "core/lang/execloop.h"
#include "core/lang/msgfile.h"
#include "core/mfg/loops.h"
#include "core/geom/itemends.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/selitems.h"

namespace {

class Mate : public DesignTest {};

// The name fills a fixed field of ten characters padded with blanks, so it is read by count and
// not up to a terminator. For an all-blank name, npos + 1 wraps to 0 and the result is empty.
std::string partname(int number, const zmatesettings& s) {
  char name[10];
  matesubsectionname(number, &s, name);
  std::string n(name, 10);
  return n.substr(0, n.find_last_not_of(' ') + 1);
}

TEST(MateNames, SettingsInTheSubsectionNames) {
  zmatesettings s;
  defaultmatesettings(&s);
  EXPECT_EQ(partname(100, s), "L50");
  // The colour is written in hexadecimal without leading zeros: the default 65535 gives FFFF, and
  // 255 gives FF.
  EXPECT_EQ(partname(200, s), "WFFFF");
  EXPECT_EQ(partname(300, s), "NAME1");
  EXPECT_EQ(partname(400, s), "SIDE2");
  EXPECT_EQ(partname(500, s), "TEXTA");
  s.colour = 255;
  EXPECT_EQ(partname(200, s), "WFF");
}

TEST(MateNames, SeparatorAndOutlineCodesByLineKind) {
  zmatesettings s;
  defaultmatesettings(&s);
  zitem* outline = makerectitems(0, 0, 10, 10, 1);
  s.linekind = 2;
  s.width = 4;
  // Besides making the separator, the call recodes the outline it is given: line kind 2 turns the
  // items into 211, and the separator is as long as the width setting.
  zitem* sep = mateseparator(outline, {5, 5}, &s);
  ASSERT_NE(sep, nullptr);
  EXPECT_EQ(ashdr(sep)->typecode, 99);
  EXPECT_FLOAT_EQ(asline(sep)->geom.length, 4);
  for (zitem* it = outline; it != nullptr; it = it->next) EXPECT_EQ(ashdr(it)->typecode, 211);
  idelitemlist_impl(&sep);
  s.linekind = 1;
  // Line kind 1 has no separator, yet the outline is still recoded, to 84. A null result therefore
  // does not mean that nothing was changed.
  EXPECT_EQ(mateseparator(outline, {5, 5}, &s), nullptr);
  for (zitem* it = outline; it != nullptr; it = it->next) EXPECT_EQ(ashdr(it)->typecode, 84);
  idelitemlist_impl(&outline);
}

TEST_F(Mate, SectionMadeAndReadBack) {
  zmatesettings s;
  defaultmatesettings(&s);
  // Values that differ from the defaults are chosen, so that a setting lost on the way would not
  // pass by reading back as its default.
  s.colour = 255;
  s.linekind = 2;
  s.side = 1;
  s.transparency = 30;
  zmatelabel label{};
  label.outline = makerectitems(0, 0, 10, 10, 211);
  zitem* empty = nullptr;
  allocitem(&empty, ITEM_TEXT);
  label.empty = empty;
  label.separator = mateseparator(label.outline, {5, 5}, &s);
  zitemtree* mate = makematesection(&doc, &view, doc.rootsection, &label, &s, false);
  ASSERT_NE(mate, nullptr);
  EXPECT_EQ(name(mate), "MATE100");
  EXPECT_EQ(mate->header->classcode, 907);
  // The five parts are the numbers that matesubsectionname was asked for above; the section itself
  // takes 100 as the first one in an empty root.
  EXPECT_EQ(numbers(mate), (std::vector<int>{100, 200, 300, 400, 500}));
  zmatesettings back;
  ASSERT_TRUE(readmatesettings(mate, &back));
  EXPECT_EQ(back.colour, 255);
  EXPECT_EQ(back.linekind, 2);
  EXPECT_EQ(back.side, 1);
  EXPECT_EQ(back.transparency, 30);
  EXPECT_FLOAT_EQ(back.width, s.width);
  // A mate whose parts are misnamed is not one that can be updated.
  std::memcpy(sec(":MATE100:TEXTA")->header->name, "X         ", 10);
  // One misnamed part is enough to fail the whole read, though the other four still have valid
  // names.
  EXPECT_FALSE(readmatesettings(mate, &back));
}

// The label texts are centred on the label point; the description and the
// side text then stack above and below it, touching.
TEST_F(Mate, LabelTextsCentredOnTheLabelPoint) {
  zmatesettings s;
  defaultmatesettings(&s);
  std::strcpy(s.desc, "LID");
  s.desclen = 3;
  s.keep2 = 1;
  s.size = 2;
  zitem* outline = makerectitems(0, 0, 20, 10, 1);
  zmatelabel label{};
  matelabel(&doc, outline, &s, &label);
  // The outline stays with the caller, so it can be freed before the label is looked at; the
  // label's own items are freed at the end.
  idelitemlist_impl(&outline);
  ASSERT_TRUE(msgok());
  ASSERT_NE(label.desc, nullptr);
  ASSERT_NE(label.sidetext, nullptr);
  ASSERT_NE(label.empty, nullptr);
  // The empty text stays at the label point.
  const zcoord_tag p{astext(label.empty)->cell.anchorx, astext(label.empty)->cell.anchory};
  for (zitem* t : {label.desc, label.sidetext, label.empty}) {
    EXPECT_EQ(astext(t)->justify, 4);
    EXPECT_FLOAT_EQ(astext(t)->cell.anchorx, p.x);
  }
  zsize_tag db, sb;
  textcellextent(&astext(label.desc)->cell, astext(label.desc)->justify, 1, &db);
  textcellextent(&astext(label.sidetext)->cell, astext(label.sidetext)->justify, 1, &sb);
  EXPECT_NEAR((db.xmin + db.xmax) / 2, p.x, 1e-4);
  EXPECT_NEAR((sb.xmin + sb.xmax) / 2, p.x, 1e-4);
  // The bottom of the description is the top of the side text. Together with the two checks below,
  // this means the pair straddles the label point instead of standing wholly to one side of it.
  EXPECT_NEAR(db.ymin, sb.ymax, 1e-4);
  EXPECT_GT(db.ymax, p.y);
  EXPECT_LT(sb.ymin, p.y);
  freematelabel(&label);
}

// A single mate regrouped while no new section can be made (no current
// view) stays where it was, with its parts.
TEST_F(Mate, SingleMateKeptWhenItCannotBeRegrouped) {
  zmatesettings s;
  defaultmatesettings(&s);
  zmatelabel label{};
  // Only an outline is given, with no texts and no separator, yet the section still gets all five
  // parts, as the last check relies on.
  label.outline = makerectitems(0, 0, 10, 10, 84);
  zitemtree* mate = makematesection(&doc, &view, doc.rootsection, &label, &s, false);
  ASSERT_NE(mate, nullptr);
  setcurview(nullptr);
  groupmates(&doc, nullptr, &mate, 1);
  // The view is put back before anything is checked, so a failed check cannot leave later code
  // without one.
  setcurview(&view);
  EXPECT_FALSE(msgok());
  clearmsg();
  zitemtree* kept = sec(":MATE100");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(numbers(kept), (std::vector<int>{100, 200, 300, 400, 500}));
}

TEST_F(Mate, CommandWithoutReferencesOrLoops) {
  // The text is built from the returned length, and a length of zero or less gives an empty
  // string.
  auto textof = [](const char* code) {
    char text[kMsgTextSize + 1];
    int16_t len = 0;
    getinterrmsg_impl(code, text, &len);
    return std::string(text, len > 0 ? static_cast<size_t>(len) : 0);
  };
  char msg[kMsgTextSize + 1];
  // Without a position or references the command has nothing to work on, and fails before any loop
  // is looked for.
  EXPECT_EQ(iexecommands_impl("MATE", msg), 0);
  EXPECT_EQ(std::string(msg), textof("UIDMIS"));
  // An empty design has no loop around the point.
  EXPECT_EQ(iexecommands_impl("MATE POS (5,5)", msg), 0);
  EXPECT_EQ(std::string(msg), textof("UINPTH"));
  // LOOPWIN: a length beyond the limit is refused; an empty design selects
  // nothing, and nothing happens.
  EXPECT_EQ(iexecommands_impl("LOOPWIN OFF 2000000", msg), 0);
  EXPECT_EQ(std::string(msg), textof("UILSIZ"));
  EXPECT_EQ(iexecommands_impl("LOOPWIN", msg), 1) << msg;
  clearmsg();
}

TEST_F(Mate, UpdateByPositionNeedsAnOutlineThere) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 0, 10);
  addline(doc.rootsection, 400, 0, 10, 0, 0);
  char msg[kMsgTextSize + 1];
  // There is a panel at (5, 5) but no mate to update, and that counts as success.
  EXPECT_EQ(iexecommands_impl("MATE POS (5,5) UPD", msg), 1) << msg;
  // An inward offset wider than the panel leaves nothing to relabel by.
  EXPECT_EQ(iexecommands_impl("MATE POS (5,5) OFF 6 UPD", msg), 0);
  char text[kMsgTextSize + 1];
  int16_t len = 0;
  getinterrmsg_impl("UIKNON", text, &len);
  EXPECT_EQ(std::string(msg), std::string(text, len > 0 ? static_cast<size_t>(len) : 0));
  clearmsg();
}

TEST(LoopWindows, SortUniqueNumbers) {
  zitem* list = nullptr;
  for (int n : {5, 2, 9, 2, 5, 1}) {
    zitem* l = newlinexy(0, 0, 1, 0);
    ashdr(l)->itemnum = static_cast<uint16_t>(n);
    appenditem(&list, l);
  }
  // The list goes in by address because the sort can change its head: 5 comes first here, and 1
  // afterwards. Of the six items, the second 2 and the second 5 go.
  sortuniquenumbers(&list);
  std::vector<int> got;
  for (zitem* it = list; it != nullptr; it = it->next) got.push_back(ashdr(it)->itemnum);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 5, 9}));
  idelitemlist_impl(&list);
}

// Lines that overrun one another's ends close no loop until they are cut
// where they cross: the square between them is kept, the overruns go.
TEST_F(Mate, CleanLoopsCutsAtCrossingsFirst) {
  zitem* list = nullptr;
  appenditem(&list, line(1, -2, 0, 12, 0));
  appenditem(&list, line(2, 10, -2, 10, 12));
  appenditem(&list, line(3, 12, 10, -2, 10));
  appenditem(&list, line(4, 0, 12, 0, -2));
  // Each line is 14 long and overruns by 2 at both ends. Cut at the crossings, four sides of 10
  // remain, hence the length of 40 and the area of 100.
  cleanloops(&list, 0.79375f);
  EXPECT_TRUE(msgok()) << code();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(countlist(list), 4);
  EXPECT_NEAR(listlength(list), 40.0f, 1e-3f);
  // The sign of the area depends on the way round the loop runs, which is not fixed here, so only
  // its size is compared.
  EXPECT_NEAR(std::fabs(calcchainarea(list)), 100.0f, 1e-2f);
  for (zitem* it = list; it != nullptr; it = it->next) EXPECT_EQ(ashdr(it)->typecode, 1);
  idelitemlist_impl(&list);
  // Nothing closes: nothing is left.
  appenditem(&list, line(5, 0, 0, 10, 0));
  cleanloops(&list, 0.79375f);
  EXPECT_EQ(list, nullptr);
  // The list is already null at this point: an empty list is accepted and stays empty.
  cleanloops(&list, 0.79375f);
  EXPECT_EQ(list, nullptr);
  clearmsg();
}

TEST_F(Mate, NearestImageInsideALargeImage) {
  zitem* img = nullptr;
  allocitem(&img, ITEM_IMAGE);
  zimageitem* im = asimage(img);
  im->itemnum = 300;
  im->corners[0] = {0, 0};
  im->corners[1] = {100, 0};
  im->corners[2] = {100, 100};
  im->corners[3] = {0, 100};
  additemnode(&doc, img, doc.rootsection, nullptr);
  char text[300];
  zimagepick pick{};
  // The point is 50 away from every edge and the reach is 1, so the hit comes from lying inside
  // the image, not from being near its outline.
  EXPECT_EQ(inearest_image_impl(&doc, &view, {50, 50}, 1.0f, text, &pick), 1);
  EXPECT_EQ(pick.count, 1);
  ASSERT_NE(pick.refs, nullptr);
  EXPECT_EQ(pick.refs->ranges->from, 300);
  // References print item numbers divided by 100, so item 300 appears as 3.00.
  EXPECT_NE(std::string(text).find(",3.00)"), std::string::npos) << text;
  // The references found belong to the caller, who frees them before the pick is used again.
  idelselitemlst_impl(&pick.refs);
  EXPECT_EQ(inearest_image_impl(&doc, &view, {500, 500}, 1.0f, text, &pick), 0);
}

// A clipped image answers only inside its clip outline.
TEST_F(Mate, NearestImageInsideItsClipOutline) {
  zitemtree* group = addsection(doc.rootsection, "BG1", 100, 992);
  zitemtree* clip = addsection(group, "CLIP", 100, 991);
  addline(clip, 100, 0, 0, 100, 0);
  addline(clip, 200, 100, 0, 0, 100);
  addline(clip, 300, 0, 100, 0, 0);
  zitem* img = nullptr;
  allocitem(&img, ITEM_IMAGE);
  zimageitem* im = asimage(img);
  im->itemnum = 200;
  im->corners[0] = {0, 0};
  im->corners[1] = {100, 0};
  im->corners[2] = {100, 100};
  im->corners[3] = {0, 100};
  additemnode(&doc, img, group, nullptr);
  char text[300];
  zimagepick pick{};
  // The clip triangle holds points with x + y up to 100: (20, 20) adds up to 40 and is inside,
  // while (80, 80) adds up to 160 and is outside, though still on the image.
  EXPECT_EQ(inearest_image_impl(&doc, &view, {20, 20}, 1.0f, text, &pick), 1);
  EXPECT_NE(std::string(text).find(",2.00)"), std::string::npos) << text;
  idelselitemlst_impl(&pick.refs);
  // Inside the image, outside the triangle that clips it.
  EXPECT_EQ(inearest_image_impl(&doc, &view, {80, 80}, 1.0f, text, &pick), 0);
  idelselitemlst_impl(&pick.refs);
}

TEST(MateOutline, PickLoopKeepsTheLongerOfACrossedOutline) {
  // A crossed quadrilateral: a small clockwise loop on the left, a large
  // counter-clockwise one on the right.
  zitem* loop = nullptr;
  // The fifth point repeats the first, so the four lines close. The second and fourth cross near
  // (5.7, 2.9), which splits the outline in two.
  const zcoord_tag p[5] = {{0, 0}, {0, 4}, {20, 0}, {20, 10}, {0, 0}};
  for (int i = 0; i < 4; ++i) appenditem(&loop, newlineitem(&p[i], &p[i + 1]));
  pickloop({0, 0}, false, &loop);
  ASSERT_EQ(countlist(loop), 3);
  EXPECT_GT(calcchainarea(loop), 0);
  // From the crossing the sides are about 14.6, 10 and 16.0 long, 40.5 in all; the loop on the
  // left is only about 16.2 round.
  EXPECT_NEAR(listlength(loop), 40.5f, 0.1f);
  idelitemlist_impl(&loop);

  // A clockwise outline is dropped.
  zitem* cw = makerectitems(0, 0, 5, 5, 1);
  reverseitemlist(&cw);
  pickloop({0, 0}, false, &cw);
  // The items are freed and the pointer is nulled by the call, so nothing is left to delete here.
  EXPECT_EQ(cw, nullptr);
}

TEST(MateOutline, ShortEndsDropped) {
  zitem* chain = nullptr;
  const zcoord_tag p[4] = {{0, 0}, {0.2f, 0}, {10, 0}, {10.1f, 0}};
  for (int i = 0; i < 3; ++i) appenditem(&chain, newlineitem(&p[i], &p[i + 1]));
  dropshortends(1.0f, &chain);
  // The end lines, 0.2 and 0.1 long, are below the limit of 1 and go. The middle one is not
  // stretched to make up for them: it still starts at 0.2.
  ASSERT_EQ(countlist(chain), 1);
  EXPECT_FLOAT_EQ(asline(chain)->geom.startx, 0.2f);
  idelitemlist_impl(&chain);
}

}  // namespace

namespace {

// Returns the first text found in a part, or null if the part is empty or holds none. The walk
// stops at the tail given by flattentree instead of trusting its next link to be null. The result
// points into the tree, so it should be fetched again after an update.
const ztextitem* firsttext(zitemtree* part) {
  zitem* ht[2] = {nullptr, nullptr};
  flattentree(part, ht);
  for (zitem* it = ht[0]; it != nullptr; it = it == ht[1] ? nullptr : it->next)
    if (it->type == ITEM_TEXT) return astext(it);
  return nullptr;
}

}  // namespace

// The label texts sit centred on the label point, the description above the
// side text; an update that gives only a size keeps every stored setting.
TEST_F(Mate, PanelByPositionThenUpdatedSize) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 0, 10);
  addline(doc.rootsection, 400, 0, 10, 0, 0);
  char msg[kMsgTextSize + 1];
  ASSERT_EQ(iexecommands_impl("MATE POS (5,5) DESC \"AB\" KEE 1,1 TRANSPT 30 LN 2", msg), 1) << msg;
  // The four sides use 100 to 400, so the mate becomes number 500 in the root.
  zitemtree* mate = sec(":MATE500");
  ASSERT_NE(mate, nullptr);
  EXPECT_EQ(mate->header->classcode, 907);
  zmatesettings s;
  ASSERT_TRUE(readmatesettings(mate, &s));
  EXPECT_EQ(s.transparency, 30);
  EXPECT_EQ(s.linekind, 2);
  const ztextitem* desc = firsttext(sec(":MATE500:NAME2"));
  const ztextitem* side = firsttext(sec(":MATE500:SIDE2"));
  const ztextitem* empty = firsttext(sec(":MATE500:TEXTA"));
  ASSERT_TRUE(desc != nullptr && side != nullptr && empty != nullptr);
  for (const ztextitem* t : {desc, side, empty}) EXPECT_EQ(t->justify, 4);
  EXPECT_FLOAT_EQ(empty->cell.anchorx, 5);
  EXPECT_FLOAT_EQ(empty->cell.anchory, 5);
  EXPECT_GT(desc->cell.anchory, 5);
  EXPECT_LT(side->cell.anchory, 5);
  // No size was given in the command, so this is the default one.
  EXPECT_FLOAT_EQ(desc->cell.size, 3);

  // With neither position nor reference, the update still reaches the mate. It is changed in
  // place: the section pointer taken earlier is used again below.
  ASSERT_EQ(iexecommands_impl("MATE UPD SIZ 5", msg), 1) << msg;
  ASSERT_TRUE(readmatesettings(mate, &s));
  EXPECT_EQ(s.transparency, 30);
  EXPECT_EQ(s.linekind, 2);
  // The side and the colour were never given, so these are the defaults stored when the mate was
  // made, and the update must not lose them.
  EXPECT_EQ(s.side, 2);
  EXPECT_EQ(s.colour, 65535);
  EXPECT_FLOAT_EQ(s.size, 5);
  EXPECT_EQ(firsttext(sec(":MATE500:TEXTA"))->justify, 4);
}

// A referenced group is searched through: the mate inside it is updated.
TEST_F(Mate, UpdateFindsMatesInsideReferencedSections) {
  zitemtree* group = addsection(doc.rootsection, "G", 100);
  zmatesettings s;
  defaultmatesettings(&s);
  zmatelabel label{};
  label.outline = makerectitems(0, 0, 10, 10, 84);
  label.empty = nullptr;
  zitemtree* mate = makematesection(&doc, &view, group, &label, &s, false);
  ASSERT_NE(mate, nullptr);
  char msg[kMsgTextSize + 1];
  // Command numbers are item numbers divided by 100, so 1 names the group, numbered 100, and not
  // the mate within it.
  ASSERT_EQ(iexecommands_impl("MATE 1 UPD TRANSPT 20", msg), 1) << msg;
  zmatesettings back;
  ASSERT_TRUE(readmatesettings(mate, &back));
  EXPECT_EQ(back.transparency, 20);
}

// Sections of the class below ":S:U" whose lines lie inside the given
// outline are found; one reaching outside, or of another class, is not, and
// an empty one has nothing outside the outline.
TEST_F(Mate, SectionsOfAClassInsideAnOutline) {
  zitemtree* panel = addsection(doc.rootsection, "L", 100);
  insertitems(&doc, makerectitems(0, 0, 10, 10, 1), panel, 30000);
  zitemtree* u = addsection(addsection(doc.rootsection, "S", 200), "U", 100);
  insertitems(&doc, makerectitems(2, 2, 4, 4, 1), addsection(u, "A", 100, 905), 30000);
  insertitems(&doc, makerectitems(8, 8, 12, 12, 1), addsection(u, "B", 200, 905), 30000);
  addsection(u, "C", 300, 905);
  insertitems(&doc, makerectitems(2, 2, 4, 4, 1), addsection(u, "D", 400, 906), 30000);
  zenviron env;
  initenviron(&doc, panel, &env);
  zsecclassresult result{};
  ASSERT_EQ(inearest_secclass_impl(&doc, 905, {5, 5}, &env, 0, &result), 1);
  std::vector<int> found;
  // Hits come as a list of references, each with its own list of ranges. Both levels are walked,
  // so the check does not depend on how the hits are shared out among them.
  for (zselitemref* r = result.refs; r != nullptr; r = r->next)
    for (zitemrangenode* g = r->ranges; g != nullptr; g = g->next) found.push_back(g->from);
  // These are A, which lies inside, and C, which is empty. B reaches out to 12, past the panel's
  // edge at 10, and D has class 906.
  EXPECT_EQ(found, (std::vector<int>{100, 300}));
  idelselitemlst_impl(&result.refs);
}

// Without a position the referenced lines are the outline, as they stand.
TEST_F(Mate, PanelFromItemReferences) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 10);
  addline(doc.rootsection, 300, 10, 10, 0, 10);
  addline(doc.rootsection, 400, 0, 10, 0, 0);
  char msg[kMsgTextSize + 1];
  // The range 1..4 stands for items 100 to 400.
  ASSERT_EQ(iexecommands_impl("MATE 1..4", msg), 1) << msg;
  zitemtree* outline = sec(":MATE500:L50");
  ASSERT_NE(outline, nullptr);
  zitem* ht[2] = {nullptr, nullptr};
  flattentree(outline, ht);
  int lines = 0;
  for (zitem* it = ht[0]; it != nullptr; it = it == ht[1] ? nullptr : it->next) {
    ASSERT_EQ(it->type, ITEM_LINE);
    EXPECT_EQ(ashdr(it)->typecode, 84);
    ++lines;
  }
  EXPECT_EQ(lines, 4);
  // The referenced lines are still in the root beside the new section, so the outline in the mate
  // is made of copies.
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 200, 300, 400, 500}));
}
