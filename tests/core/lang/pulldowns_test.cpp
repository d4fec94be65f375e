// Pull-down menus of command files: the tree of menu records they build and
// the verbs that define pull-downs, their items and fast keys.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/consoleline.h"
#include "core/lang/execloop.h"
#include "core/lang/formrecords.h"
#include "core/lang/menurecords.h"
#include "core/lang/pulldowntree.h"
#include "core/lang/runsets.h"
#include "tests/core/lang/langtestutil.h"

namespace {

std::string gout;
void capture(const uint8_t* bytes, int length) { gout.append(reinterpret_cast<const char*>(bytes), length); }

class Pulldowns : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    initpromptarea();
    pdreset();
    saved_ = setconsolesink(capture);
    gout.clear();
  }
  void TearDown() override {
    setconsolesink(saved_);
    initpromptarea();
    pdreset();
    clearmsg();
  }
  // Runs a statement at the top level; its code ("" on success).
  static std::string run(const std::string& text) {
    clearmsg();
    runcommandtext(text.c_str());
    const std::string code = msgcode();
    clearmsg();
    return code == "      " ? "" : code;
  }
  static const zpulldown* pulldown(int n) { return promptarea.pulldowns[n]; }
  consolesink saved_ = nullptr;
};

TEST_F(Pulldowns, TheTreeStartsWithItsRoot) {
  EXPECT_EQ(gmenus.count, 1);
  EXPECT_STREQ(gmenus.menus[0]->name, " (root) ");
  EXPECT_EQ(gmenus.menus[0]->state, kMenuInUse);
  EXPECT_EQ(gmenus.curmenu, 0);
  EXPECT_EQ(pdfindmenu(" (root) ", 8), -1);  // never found by name
  const int m = pdnewmenu("  Edit  ", 8);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(pdfindmenu("Edit", 4), 1);
  EXPECT_EQ(pdfindmenu(" Edit", 5), 1);
  EXPECT_EQ(gmenus.menus[1]->state, kMenuToBuild);
  char out[kPullNameMax + 1];
  const std::string longname(60, 'n');
  EXPECT_EQ(pdtrimname(longname.data(), 60, out), kPullNameMax);
  pdreset();
  EXPECT_EQ(gmenus.count, 1);
  EXPECT_EQ(pdfindmenu("Edit", 4), -1);
}

TEST_F(Pulldowns, ItemsEntriesAndTheCursor) {
  const int m = pdnewmenu("File", 4);
  pdsetcurrent(m);
  EXPECT_EQ(pdfirstitem(), 0);  // no items yet
  EXPECT_EQ(pdadditem("Open", 4, kMenuCommand, "OPEN.CMD", 8, "", 0, nullptr, 0, 1, "", 0, 0), 0);
  EXPECT_EQ(pdadditem("Save", 4, kMenuCommand, "SAVE.CMD", 8, "", 0, nullptr, 0, 0, "", 0, 0), 1);
  EXPECT_EQ(gmenus.menus[m]->entries[1].enabled, 0);
  EXPECT_EQ(pdfirstitem(), 1);
  EXPECT_EQ(pdnextitem(), 1);
  EXPECT_EQ(pdnextitem(), 0);  // past the last item: the cursor stays
  EXPECT_EQ(gmenus.curentry, 1);
  char first[kMenuTextSize], second[kMenuTextSize];
  EXPECT_EQ(pdgettexts(first, second), 1);
  EXPECT_EQ(std::string(first, 8), "SAVE.CMD");
  EXPECT_EQ(first[8], ' ');
  for (int i = 0; i < kPullFastKeys; ++i) EXPECT_NE(pdaddentry("File", 4, 'A', "F.CMD", "", nullptr, 0), nullptr);
  EXPECT_EQ(pdaddentry("File", 4, 'B', "F.CMD", "", nullptr, 0), nullptr);  // the 21st
  EXPECT_EQ(pdaddentry("None", 4, 'B', "F.CMD", "", nullptr, 0), nullptr);
  // Stepping on in a menu without items is a fault of the caller, told as a
  // line of its own.
  pdsetcurrent(pdnewmenu("Empty", 5));
  EXPECT_EQ(pdnextitem(), 0);
  EXPECT_NE(gout.find("*** Internal pulldown menu error (pdloopnext)."), std::string::npos) << gout;
}

TEST_F(Pulldowns, ClearingDropsTheSubmenus) {
  const int a = pdnewmenu("A", 1);
  pdnewmenu("B", 1);
  pdnewmenu("C", 1);
  pdsetcurrent(a);
  pdadditem("B", 1, kMenuSubAlt, "", 0, "", 0, nullptr, 0, 1, "B", 1, 0);
  pdsetcurrent(pdfindmenu("B", 1));
  pdadditem("C", 1, kMenuSubAlt, "", 0, "", 0, nullptr, 0, 1, "C", 1, 0);
  pdclearmenu(a);
  EXPECT_EQ(gmenus.count, 2);  // root and A
  EXPECT_EQ(gmenus.menus[a]->entrycount, 0);
  EXPECT_EQ(pdfindmenu("B", 1), -1);
  EXPECT_EQ(pdfindmenu("C", 1), -1);
  // Records are taken again by the next menus.
  EXPECT_EQ(pdnewmenu("D", 1), 2);
  EXPECT_EQ(gmenus.menus[2]->entrycount, 0);
}

TEST_F(Pulldowns, TheWalkForWorkStopsAtTheMenuToBuild) {
  EXPECT_EQ(pdfindwork(), 0);  // the root alone: nothing to do
  const int file = pdnewmenu("File", 4);
  pdsetcurrent(0);
  pdadditem("File", 4, kMenuSub, "FILE.CMD", 8, "", 0, nullptr, 0, 1, "File", 4, 0);
  pdsetcurrent(file);
  pdadditem("Open", 4, kMenuCommand, "OPEN.CMD", 8, "", 0, nullptr, 0, 1, "", 0, 0);
  // File waits to be built: it becomes the current menu, and the root's item
  // that opens it the current item.
  EXPECT_EQ(pdfindwork(), 1000);
  EXPECT_EQ(gmenus.curmenu, file);
  char first[kMenuTextSize], second[kMenuTextSize];
  EXPECT_EQ(pdgettexts(first, second), 1);
  EXPECT_EQ(std::string(first, 8), "FILE.CMD");
  // That item is not in the current menu: stepping on from it is refused.
  EXPECT_EQ(pdnextitem(), 0);
  EXPECT_NE(gout.find("*** Internal pulldown menu error (pdloopnext)."), std::string::npos) << gout;
  // Built, the menu is walked from its first item.
  EXPECT_EQ(pdfirstitem(), 1);
  EXPECT_EQ(pdgettexts(first, second), 1);
  EXPECT_EQ(std::string(first, 8), "OPEN.CMD");
  EXPECT_EQ(pdmenuaction(1), 1);
  EXPECT_EQ(pdfindwork(), 0);
  pdsetcurrent(file);
  EXPECT_EQ(pdmenuaction(3), 1);
  EXPECT_EQ(pdfindwork(), 1001);
}

TEST_F(Pulldowns, DefiningAndSwitchingPulldowns) {
  // Outside a form a new pull-down needs ON or OFF.
  EXPECT_EQ(run("MPULLDOWN 'File' EXECUTE 'F.CMD'"), "ABFORM");
  EXPECT_EQ(run("MPULLDOWN 'File' EXECUTE 'F.CMD' ON"), "");
  EXPECT_EQ(promptarea.pdcount, 2);  // after the help key
  const zpulldown* p = pulldown(2);
  EXPECT_EQ(std::string(p->name, 4), "File");
  EXPECT_EQ(p->menubar, 1);
  EXPECT_STREQ(p->execfile, "F.CMD");
  EXPECT_GE(pdfindmenu("File", 4), 1);  // MPULLDOWN makes its menu
  // Its name with OFF only switches it off: no second record.
  EXPECT_EQ(run("MPULLDOWN 'File' OFF"), "");
  EXPECT_EQ(promptarea.pdcount, 2);
  EXPECT_EQ(pulldown(2)->states[1], 2);
  EXPECT_EQ(run("PULLDOWN"), "UIKCON");
  EXPECT_EQ(run("PULLDOWN ON EXECUTE 'X.CMD'"), "UIKCON");
  EXPECT_EQ(run("PULLDOWN 'Tools' EXECUTE 'T.CMD' ON"), "");
  EXPECT_EQ(pulldown(3)->menubar, 0);
  EXPECT_EQ(run("PULLDOWN OFF"), "");
  EXPECT_EQ(pulldown(2)->states[1], 2);
  EXPECT_EQ(pulldown(3)->states[1], 2);
  // A name of 51 characters keeps 49 and "~".
  const std::string name(51, 'n');
  EXPECT_EQ(run("PULLDOWN '" + name + "' EXECUTE 'N.CMD' ON"), "");
  EXPECT_EQ(std::string(pulldown(4)->name, kPulldownNameSize), std::string(49, 'n') + "~");
}

TEST_F(Pulldowns, EntriesOfTheMenuBeingDefined) {
  ASSERT_EQ(run("MPULLDOWN 'File' EXECUTE 'F.CMD' ON"), "");
  const int file = pdfindmenu("File", 4);
  EXPECT_EQ(run("ENDPULL"), "PDNORD");  // a menu without items
  EXPECT_EQ(run("PDBUTTON 'Open' EXECUTE 'OPEN.CMD' GOSUB 'START'"), "");
  EXPECT_EQ(run("PDBUTTON 'Close' EXECUTE 'CLOSE.CMD' SELECTION 1>2"), "");
  EXPECT_EQ(run("PDBUTTON 'Quit'"), "UIDMIS");
  EXPECT_EQ(run("PDCASCADE 'Recent' EXECUTE 'R.CMD'"), "");
  const zmenurec* m = gmenus.menus[file];
  ASSERT_EQ(m->entrycount, 3);
  EXPECT_STREQ(m->entries[0].text2, "START");
  EXPECT_EQ(m->entries[0].enabled, 1);
  // A condition that is false now adds the entry disabled; the condition
  // stays for the window layer.
  EXPECT_EQ(m->entries[1].enabled, 0);
  EXPECT_GT(m->entries[1].width, 0);
  const int recent = pdfindmenu("Recent", 6);
  ASSERT_GT(recent, file);  // made before its item
  EXPECT_EQ(m->entries[2].kind, kMenuSubAlt);
  EXPECT_EQ(m->entries[2].submenu, recent);
  EXPECT_EQ(run("ENDPULL"), "");
  EXPECT_EQ(m->state, kMenuInUse);
  // PDUPDATE selects a menu again.
  EXPECT_EQ(run("PDUPDATE 'Nowhere'"), "NOSFRM");
  EXPECT_EQ(run("PDUPDATE 'File' SELECTION"), "");
  EXPECT_EQ(m->state, kMenuToUpdate);
  EXPECT_EQ(run("PDUPDATE 'File'"), "");
  EXPECT_EQ(m->state, kMenuToBuild);
  EXPECT_EQ(m->entrycount, 0);
}

TEST_F(Pulldowns, FastKeys) {
  ASSERT_EQ(run("MPULLDOWN 'File' EXECUTE 'F.CMD' ON"), "");
  const zmenurec* m = gmenus.menus[pdfindmenu("File", 4)];
  EXPECT_EQ(run("FASTKEY 'AB' PULLDOWN 'File' EXECUTE 'A.CMD'"), "UITBUF");
  EXPECT_EQ(m->keycount, 0);
  EXPECT_EQ(run("FASTKEY 'o' EXECUTE 'O.CMD'"), "UIDMIS");
  EXPECT_EQ(run("FASTKEY 'o' PULLDOWN 'Nowhere' EXECUTE 'O.CMD'"), "NOSFRM");
  EXPECT_EQ(run("FASTKEY 'o' PULLDOWN 'File' EXECUTE 'O.CMD'"), "");
  ASSERT_EQ(m->keycount, 1);
  EXPECT_EQ(m->keys[0].letter, 'O');
  EXPECT_STREQ(m->keys[0].text1, "O.CMD");
}

}  // namespace
