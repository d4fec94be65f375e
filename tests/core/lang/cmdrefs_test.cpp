// Sections and items named by a command: paths from the working section,
// item references with their fallback, reference groups and the section a
// command works on.
#include "core/lang/cmdrefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "langtestutil.h"

namespace {

// Whether the section item numbering answers (it comes with its own work).
bool itemnumbering() {
  int n = 0;
  // No section is given, so only the message left behind counts. It's cleared before returning,
  // since a later msgok would otherwise report it.
  nextitemnum(nullptr, 1, &n);
  const bool ready = msgok();
  clearmsg();
  return ready;
}

// Each test gets a temporary design with items 300 (a line) and 400 (a construction line) in :S:D
// and item 500 in :S:U. Commands name an item by a hundredth of its number, so 3 means 300.
class CmdRefs : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    saveddoc_ = getcurdoc();
    savedview_ = getcurview();
    doc_ = inewtemporarydesign_impl();
    setcurdoc(doc_);
    setcurview(nullptr);
    clearcmdstate();
    clearmsg();
    additem(section(":S:D"), 300, ITEM_LINE);
    additem(section(":S:D"), 400, ITEM_CONLINE);
    additem(section(":S:U"), 500, ITEM_LINE);
  }
  void TearDown() override {
    clearcmdstate();
    clearmsg();
    // The current document and view are put back before the design closes, so neither is left
    // pointing into it.
    setcurdoc(saveddoc_);
    setcurview(savedview_);
    iclosetemporarydesign_impl(doc_);
  }
  zitemtree* section(const char* path) {
    zenviron env;
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &doc_->workenv, &env, code);
    // A blank first character means found. ASSERT needs a void function, so a failed lookup is
    // only reported here and the caller still goes on with env.node.
    EXPECT_EQ(code[0], ' ') << path;
    return env.node;
  }
  void additem(zitemtree* node, int number, int type) {
    zitem* item = nullptr;
    if (type == ITEM_LINE) {
      item = newlinexy(0, 0, static_cast<float>(number), 0);
    } else {
      allocitem(&item, ITEM_CONLINE);
      ascon(item)->vector = {1, 0};
    }
    ashdr(item)->itemnum = static_cast<uint16_t>(number);
    additemnode(doc_, item, node, nullptr);
  }
  // All numbers are pushed first and all texts after them, and closekeyword gives the whole lot to
  // k. Text i belongs to numbers 2i and 2i + 1: S:D {1, 2} and S:U {5, 5} become 1 2 5 5 and S:D
  // S:U.
  static void refs(int k, std::initializer_list<std::pair<const char*, std::pair<float, float>>> groups) {
    for (const auto& g : groups) {
      pushcmdvalue(g.second.first);
      pushcmdvalue(g.second.second);
    }
    for (const auto& g : groups) pushcmdtext(g.first, static_cast<int>(std::strlen(g.first)));
    closekeyword(k);
  }
  int number(zitem* list) { return list != nullptr ? ashdr(list)->itemnum : 0; }

  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
};

TEST_F(CmdRefs, ItemReferencesAndTheirFallback) {
  zitem* list = nullptr;
  getitemref("S:D", 3, 300, false, &list);
  EXPECT_EQ(number(list), 300);
  idelitemlist_impl(&list);
  // There is no item 350. Without the fallback that is an error and no list; with it, below, the
  // lookup settles on 300, the next lower number, not on 400.
  getitemref("S:D", 3, 350, false, &list);
  EXPECT_EQ(msgcode(), "UILNEX");
  EXPECT_EQ(list, nullptr);
  clearmsg();
  if (itemnumbering()) {
    getitemref("S:D", 3, 350, true, &list);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(number(list), 300);
    idelitemlist_impl(&list);
  }
  // From a working section below, a path is found again from the document.
  zenviron work;
  char code[6];
  lookupsection(4, ":S:D", &doc_->workenv, &work, code);
  icopyenviron_impl(&work, &doc_->workenv);
  getitemref("U", 1, 500, false, &list);
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(number(list), 500);
  idelitemlist_impl(&list);
  // An unknown section gives the same code as an unknown item here, while getkeyitemrefs answers
  // USNNOT.
  getitemref("NONE", 4, 500, false, &list);
  EXPECT_EQ(msgcode(), "UILNEX");
}

TEST_F(CmdRefs, GeometryOfLinesAndConstructionLines) {
  pushcmdvalue(4);
  pushcmdtext("S:D", 3);
  closekeyword(KEY_TOLINE);
  zgeomline g{};
  bool construction = false;
  getkeyitemgeom(keyslot(KEY_TOLINE).firstvalue, keyslot(KEY_TOLINE).firsttext, &g, &construction);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(construction);
  EXPECT_FLOAT_EQ(g.length, 100.0f);
  // 3.5 stands for item 350, which doesn't exist; no fallback is made here.
  pushcmdvalue(3.5f);
  pushcmdtext("S:D", 3);
  closekeyword(KEY_ABOUTLINE);
  getkeyitemgeom(keyslot(KEY_ABOUTLINE).firstvalue, keyslot(KEY_ABOUTLINE).firsttext, &g, &construction);
  EXPECT_EQ(msgcode(), "UILNEX");
  clearmsg();
  // 3.456 would be item 345.6. A reference that gives no whole item number is invalid, which is a
  // different error from a missing item.
  pushcmdvalue(3.456f);
  pushcmdtext("S:D", 3);
  closekeyword(KEY_THROARC);
  getkeyitemgeom(keyslot(KEY_THROARC).firstvalue, keyslot(KEY_THROARC).firsttext, &g, &construction);
  EXPECT_EQ(msgcode(), "UILINV");
}

TEST_F(CmdRefs, ReferenceGroupsBySection) {
  // A * carries on the section before it, so the second group adds a range to the S:D entry and
  // only S:U starts a new one. The upper limit of 1e10 is held at 30001 instead of overflowing.
  refs(kFreeValuesKey, {{"S:D", {1, 2}}, {"*", {3, 1e10f}}, {"S:U", {5, 5}}});
  zselitemref* list = getkeyitemrefs(kFreeValuesKey, 0, nullptr);
  ASSERT_NE(list, nullptr) << msgcode();
  EXPECT_EQ(list->env.node, section(":S:D"));
  ASSERT_NE(list->ranges, nullptr);
  EXPECT_EQ(list->ranges->from, 100);
  EXPECT_EQ(list->ranges->to, 200);
  ASSERT_NE(list->ranges->next, nullptr);
  EXPECT_EQ(list->ranges->next->from, 300);
  EXPECT_EQ(list->ranges->next->to, 30001);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->env.node, section(":S:U"));
  EXPECT_EQ(list->next->next, nullptr);
  idelselitemlst_impl(&list);
  // Skipping the first text, and a bad section ending the walk.
  list = getkeyitemrefs(kFreeValuesKey, 2, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ranges->from, 500);
  idelselitemlst_impl(&list);
  clearcmdstate();
  refs(KEY_ITEMREF, {{"S:D", {1, 2}}, {"NONE", {1, 2}}});
  // The S:D group was valid, yet the bad section after it discards the whole result.
  EXPECT_EQ(getkeyitemrefs(KEY_ITEMREF, 0, nullptr), nullptr);
  EXPECT_EQ(msgcode(), "USNNOT");
}

TEST_F(CmdRefs, ReferencesOfOneNumberNameTheirItem) {
  // Item references push one number a text; each names its one item.
  pushcmdvalue(2);
  pushcmdvalue(4);
  pushcmdtext("S:D", 3);
  pushcmdtext("S:U", 3);
  closekeyword(kFreeValuesKey);
  // Two numbers for two texts are one each, where the test above had two for each text. The ranges
  // come out as 200 to 200 and 400 to 400 although the sections hold no such items: existence
  // isn't checked at this stage.
  zselitemref* list = getkeyitemrefs(kFreeValuesKey, 0, nullptr);
  ASSERT_NE(list, nullptr) << msgcode();
  ASSERT_NE(list->ranges, nullptr);
  EXPECT_EQ(list->ranges->from, 200);
  EXPECT_EQ(list->ranges->to, 200);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->env.node, section(":S:U"));
  EXPECT_EQ(list->next->ranges->from, 400);
  EXPECT_EQ(list->next->ranges->to, 400);
  idelselitemlst_impl(&list);
}

TEST_F(CmdRefs, TheSectionACommandWorksOn) {
  zview_tag view{};
  iinitview_impl(&view);
  zenviron below;
  char code[6];
  lookupsection(4, ":S:U", &doc_->workenv, &below, code);
  icopyenviron_impl(&below, &view.workenv);
  setcurview(&view);
  zenviron env;
  // With no keyword the working section of the current view decides; ALL then overrides it with
  // the root, and SECtion with the section it names.
  getcmdsection(&env, 1);
  EXPECT_EQ(env.node, section(":S:U"));
  pushcmdtext("x", 0);
  closekeyword(KEY_ALL);
  getcmdsection(&env, 1);
  EXPECT_EQ(env.node, doc_->rootsection);
  clearcmdstate();
  pushcmdtext(":S:D", 4);
  closekeyword(KEY_SECTION);
  getcmdsection(&env, 1);
  EXPECT_EQ(env.node, section(":S:D"));

  // FILe with a writing command fails before any file is read.
  clearcmdstate();
  pushcmdtext("/no/such/file.qrd", 17);
  closekeyword(KEY_FILE);
  // The 1 marks a command that writes. With 0 the same missing file is looked for and gives
  // another error.
  getcmdsection(&env, 1);
  EXPECT_EQ(msgcode(), "UIKCON");
  clearmsg();
  getcmdsection(&env, 0);
  EXPECT_NE(msgcode(), "UIKCON");
  EXPECT_FALSE(msgok());
  clearmsg();
  // Texts beyond their buffers are refused.
  clearcmdstate();
  // Neither text is cut to fit, since a shortened name could stand for another file or section.
  const std::string longname(260, 'f');
  pushcmdtext(longname.data(), static_cast<int>(longname.size()));
  closekeyword(KEY_FILE);
  getcmdsection(&env, 0);
  EXPECT_EQ(msgcode(), "UITBUF");
  clearmsg();
  clearcmdstate();
  const std::string longpath(4096, 'S');
  pushcmdtext(longpath.data(), static_cast<int>(longpath.size()));
  closekeyword(KEY_SECTION);
  getcmdsection(&env, 0);
  EXPECT_EQ(msgcode(), "UITBUF");
  clearmsg();
  // The view is a local, so it has to stop being current before it's freed.
  setcurview(nullptr);
  freeview(&view);
}

TEST_F(CmdRefs, ASectionOfAnotherDesignFile) {
  const std::string path = ::testing::TempDir() + "cmdrefs_" + std::to_string(::getpid()) + ".QRD";
  ASSERT_EQ(savedesignfile(doc_, path.c_str(), 4), 1) << msgcode();
  clearmsg();
  pushcmdtext(path.data(), static_cast<int>(path.size()));
  closekeyword(KEY_FILE);
  pushcmdtext("S:U", 3);
  closekeyword(KEY_SECTION);
  zenviron env;
  getcmdsection(&env, 0);
  ASSERT_TRUE(msgok()) << msgcode();
  // The result lies in a document of its own, so its node can't be compared with what section()
  // returns; firstnum identifies the section instead.
  EXPECT_NE(env.document, doc_);
  EXPECT_EQ(env.auxflag, 1);
  ASSERT_NE(env.node, nullptr);
  EXPECT_EQ(env.node->firstnum, 200);
  // The caller holds this reference and has to release it, which also clears document.
  releasedocref(&env);
  EXPECT_EQ(env.document, nullptr);
  std::remove(path.c_str());
}

TEST_F(CmdRefs, AFileWhoseTopSectionPlacesADesignIsReadInThatDesign) {
  // The placed design is found by its bare name, in the working directory.
  struct zworkingdir {
    // The destructor changes back to the old directory even when a failed ASSERT leaves the test
    // early. If saved is empty, getcwd failed and there is nothing to change back to.
    char saved[4096] = {0};
    zworkingdir() {
      if (::getcwd(saved, sizeof saved) == nullptr) saved[0] = '\0';
    }
    ~zworkingdir() {
      if (saved[0] != '\0' && ::chdir(saved) != 0) std::perror("chdir");
    }
  } keep;
  ASSERT_EQ(::chdir(::testing::TempDir().c_str()), 0);
  const std::string stem = ::testing::TempDir() + "cmdrefs_" + std::to_string(::getpid());
  const std::string design = stem + "_D.QRD";
  const std::string layout = stem + "_L.QRD";
  ASSERT_EQ(savedesignfile(doc_, design.c_str(), 4), 1) << msgcode();
  clearmsg();
  // A file whose top section is the placed design, shifted 10 along x.
  auto* placing = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(placing);
  placing->loaded = 1;
  zitem* top = newsectionitem();
  assection(top)->include = 1;
  std::snprintf(assection(top)->u.filename, sizeof assection(top)->u.filename, "%s", design.c_str());
  assection(top)->placement = {10.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  placing->rootsection = makeitemnode(placing, &top);
  initenviron(placing, placing->rootsection, &placing->workenv);
  ASSERT_EQ(placing->rootsection->kind, TREE_INCLUDE);
  ASSERT_NE(loadembeddeddesign(placing, design.c_str(), 0), nullptr) << msgcode();
  ASSERT_EQ(savedesignfile(placing, layout.c_str(), 4), 1) << msgcode();
  clearmsg();
  freedoc(placing);
  std::free(placing);

  pushcmdtext(layout.data(), static_cast<int>(layout.size()));
  closekeyword(KEY_FILE);
  zenviron env;
  getcmdsection(&env, 0);
  ASSERT_TRUE(msgok()) << msgcode();
  // One level down: document and node are those of the placed design, not of the layout file, and
  // the transform carries the placement's shift of 10.
  EXPECT_EQ(env.depth, 1);
  ASSERT_NE(env.document, nullptr);
  ASSERT_NE(env.node, nullptr);
  EXPECT_EQ(env.node, env.document->rootsection);
  EXPECT_EQ(env.hastransform, 1);
  EXPECT_FLOAT_EQ(env.transform.tx, 10.0f);
  releasedocref(&env);

  // A section named with it lies inside the placed design.
  clearcmdstate();
  pushcmdtext(layout.data(), static_cast<int>(layout.size()));
  closekeyword(KEY_FILE);
  pushcmdtext("S:U", 3);
  closekeyword(KEY_SECTION);
  getcmdsection(&env, 0);
  ASSERT_TRUE(msgok()) << msgcode();
  ASSERT_NE(env.node, nullptr);
  EXPECT_EQ(env.node->firstnum, 200);
  EXPECT_EQ(env.depth, 1);
  releasedocref(&env);

  // Without the placed design's file the command fails and keeps nothing.
  std::remove(design.c_str());
  clearcmdstate();
  pushcmdtext(layout.data(), static_cast<int>(layout.size()));
  closekeyword(KEY_FILE);
  getcmdsection(&env, 0);
  EXPECT_FALSE(msgok());
  // With no document in env there is nothing to release, so releasedocref isn't called.
  EXPECT_EQ(env.document, nullptr);
  clearmsg();
  std::remove(layout.c_str());
}

}  // namespace
