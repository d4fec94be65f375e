// Manufacturing files with embedded one-ups: included designs keep their
// names through a save and restore, the embedded chain follows the file's
// directory, and missing one-ups are collected in the restore text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

// The process id and the test name go into the file name, so runs side by side and tests in one
// run don't write over each other's file.
std::string tempfile(const char* test) {
  return ::testing::TempDir() + "oneups_" + std::to_string(::getpid()) + "_" + test + ".MFG";
}

// Owns one document for the length of a scope. The memory comes from calloc, so it is zeroed
// before initdoc and goes back through free after freedoc, not through delete.
struct docholder {
  zdoc_tag* doc;
  docholder() {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
  }
  ~docholder() {
    // The current-document pointer is dropped first when it points here; otherwise it would still
    // refer to freed memory.
    if (getcurdoc() == doc) setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
  }
  // A copy would hold the same pointer and free the document twice.
  docholder(const docholder&) = delete;
  docholder& operator=(const docholder&) = delete;
};

zitemtree* makeroot(zdoc_tag* doc) {
  zitem* s = newsectionitem();
  // Section names are padded with blanks to 10 characters, so ten blanks make the root's name
  // empty.
  std::memset(assection(s)->name, ' ', 10);
  zitem* slot = s;
  doc->rootsection = makeitemnode(doc, &slot);
  doc->loaded = 1;
  return doc->rootsection;
}

void addline(zdoc_tag* doc, zitemtree* sec, int num, float x1) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  zlineitem* l = asline(it);
  // The number is stored in 16 bits, so num has to stay within 0 to 65535.
  l->itemnum = static_cast<uint16_t>(num);
  l->typecode = 1;
  l->pointage = 2;
  l->geom.endx = x1;
  l->geom.radius = -1.0f;
  // Length equals the end x, which fits a line running along x from 0.
  l->geom.length = x1;
  additemnode(doc, it, sec, nullptr);
}

// A section that places the design of that file name in the document.
void addinclude(zdoc_tag* doc, zitemtree* parent, const char* name, int num, const char* filename,
                float tx) {
  zitem* s = newsectionitem();
  zsectionitem* sec = assection(s);
  std::memset(sec->name, ' ', 10);
  // Copied without its terminator over the blanks, so "U1" becomes "U1" and eight blanks. The name
  // may have at most 10 characters.
  std::memcpy(sec->name, name, std::strlen(name));
  sec->itemnum = static_cast<uint16_t>(num);
  sec->include = 1;
  std::memset(sec->u.filename, 0, sizeof sec->u.filename);
  std::snprintf(sec->u.filename, sizeof sec->u.filename, "%s", filename);
  sec->placement = {tx, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zitemtree* node = nullptr;
  additemnode(doc, s, parent, &node);
  // The new section's header is pointed at its parent by hand, and only if additemnode handed back
  // a node with a header.
  if (node != nullptr && node->header != nullptr) node->header->parentnode = parent;
}

// The sink is a plain function with no context argument, so the captured pieces collect in this
// shared list; a test clears it before installing the sink.
std::vector<std::string> oneupconsole;
void capture(const uint8_t* bytes, int length) {
  oneupconsole.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

// Saves a layout placing the one-ups `placed` (item order) whose file holds
// the designs `stored` (directory order), through one embedded save.
void savelayout(const std::string& path, const std::vector<std::string>& placed,
                const std::vector<std::string>& stored) {
  // The layout document lives only as long as this call. A failed ASSERT returns from this helper
  // alone, and the calling test carries on.
  docholder main;
  std::snprintf(main.doc->docfilename, sizeof main.doc->docfilename, "%s", path.c_str());
  zitemtree* root = makeroot(main.doc);
  addline(main.doc, root, 100, 500.0f);
  for (size_t k = 0; k < placed.size(); ++k) {
    char sec[24];
    std::snprintf(sec, sizeof sec, "U%zu", k + 1);
    addinclude(main.doc, root, sec, 200 + static_cast<int>(k) * 100, placed[k].c_str(),
               100.0f * static_cast<float>(k));
  }
  auto embed = std::make_unique<zwsembedsave>();
  std::memset(embed.get(), 0, sizeof(zwsembedsave));
  std::snprintf(embed->targetname, sizeof embed->targetname, "%s", path.c_str());
  embed->count = static_cast<int16_t>(stored.size());
  for (size_t k = 0; k < stored.size(); ++k) {
    zdoc_tag* e = addembeddoc(main.doc, stored[k].c_str());
    ASSERT_NE(e, nullptr);
    // A design that already has a tree keeps it. A new one gets a single line whose end x depends
    // on its place in the directory: 10, 11, 12.
    if (e->rootsection == nullptr) {
      zitemtree* r = makeroot(e);
      addline(e, r, 100, 10.0f + static_cast<float>(k));
    }
    embed->designs[k].doc = e;
  }
  clearmsg();
  setcurdoc(main.doc);
  // Step 0 writes the layout and step k + 1 writes designs[k]. The same record goes through all
  // the calls, so they have to run in this order.
  embed->current = 0;
  // The close flag belongs to the last write. With no stored designs that is the layout itself;
  // with three it is set only when current reaches 3.
  embed->closeflag = stored.empty() ? 1 : 0;
  saveworkspace(main.doc, nullptr, 1, kSaveThroughCode, 0, nullptr, embed.get(), nullptr, 0);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  for (size_t k = 0; k < stored.size(); ++k) {
    embed->current = static_cast<int16_t>(k + 1);
    embed->closeflag = k + 1 == stored.size() ? 1 : 0;
    saveworkspace(embed->designs[k].doc, nullptr, 0, kSaveThroughCode, 0, nullptr, embed.get(), nullptr,
                  0);
    ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  }
  setcurdoc(nullptr);
}

// Lists the names in chain order, starting after the given document, so the layout's own name is
// not among them.
std::vector<std::string> chainnames(const zdoc_tag* doc) {
  std::vector<std::string> out;
  for (const zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) out.emplace_back(d->docfilename);
  return out;
}

}  // namespace

TEST(OneUps, RestoreNamesIncludesAndFollowsTheDirectory) {
  const std::string path = tempfile("three");
  // Placed A, B, C in the layout; the file's directory holds C, A, B.
  savelayout(path, {"ONEA.QRD", "ONEB.QRD", "ONEC.QRD"}, {"ONEC.QRD", "ONEA.QRD", "ONEB.QRD"});

  docholder back;
  const int32_t keepcmd = gwork->parsedcmd.cmdcode;
  gwork->parsedcmd.cmdcode = VERB_RESTORE;
  oneupconsole.clear();
  consolesink keepsink = setconsolesink(capture);
  char text[kRestoreTextSize + 1] = {0};
  // Starting at -1 means a status of 0 can only have come from the restore.
  int status = -1, oldformat = 0;
  clearmsg();
  restorefile(back.doc, path.c_str(), 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr, 0, 0, 0, text,
              &status, nullptr);
  // The code is copied first, and the sink and verb are put back before the ASSERT, since a
  // failing ASSERT leaves the test at once and would leave both changed for later tests.
  const std::string code(gwork->messagecode, 6);
  flushoutline();
  setconsolesink(keepsink);
  gwork->parsedcmd.cmdcode = keepcmd;
  ASSERT_TRUE(msgok()) << code;
  EXPECT_EQ(status, 0);

  // The sink may receive a line in several pieces, so they are joined before searching.
  std::string console;
  for (const std::string& l : oneupconsole) console += l;
  EXPECT_NE(console.find("Workspace restored with 3 embedded oneups"), std::string::npos) << console;
  EXPECT_EQ(chainnames(back.doc), (std::vector<std::string>{"ONEC.QRD", "ONEA.QRD", "ONEB.QRD"}));
  // Each one-up was read from its own design, and every one is placed by name.
  int k = 0;
  for (zdoc_tag* d = back.doc->docchainnext; d != nullptr; d = d->docchainnext, ++k) {
    ASSERT_NE(d->rootsection, nullptr) << d->docfilename;
    EXPECT_EQ(d->docchaintop, back.doc);
    EXPECT_GE(d->usecount, 1);
  }
  EXPECT_EQ(k, 3);
  ::unlink(path.c_str());
}

TEST(OneUps, CollectModeListsMissingOneUps) {
  // placed minus stored gives the expected text, in item order with a tab between names: A, B, C,
  // D placed and A, B stored leaves "ONEC.QRD\tONED.QRD".
  struct scenario {
    const char* name;
    std::vector<std::string> placed;
    std::vector<std::string> stored;
    const char* text;
  };
  const scenario cases[] = {
      {"onemissing", {"ONEA.QRD", "ONEB.QRD", "ONEC.QRD"}, {"ONEA.QRD", "ONEB.QRD"}, "ONEC.QRD"},
      {"twomissing", {"ONEA.QRD", "ONEB.QRD", "ONEC.QRD", "ONED.QRD"}, {"ONEA.QRD", "ONEB.QRD"},
       "ONEC.QRD\tONED.QRD"},
  };
  // Collect mode outlives the test, so the old value is kept. The loop's own checks are EXPECTs,
  // which let control reach the line that puts it back.
  const int keepmode = getcollectmode();
  setcollectmode(1);
  for (const scenario& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tempfile(c.name);
    savelayout(path, c.placed, c.stored);
    docholder back;
    char text[kRestoreTextSize + 1] = {0};
    int status = -1, oldformat = 0;
    clearmsg();
    // A blank first character stands for no pending warning. It is set here so that the check
    // after the restore shows that none was raised.
    gwork->pendingcode[0] = ' ';
    restorefile(back.doc, path.c_str(), 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr, 0, 0, 0,
                text, &status, nullptr);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    // Missing one-ups leave the message code in order; they show in status 8 and in the text.
    EXPECT_EQ(status, 8);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(gwork->pendingcode[0], ' ');
    clearmsg();
    ::unlink(path.c_str());
  }
  setcollectmode(keepmode);
}

// Without collect mode a missing one-up is the pending warning, and the
// message names it.
TEST(OneUps, AMissingOneUpIsTheWarningNamingIt) {
  const int keepmode = getcollectmode();
  setcollectmode(0);
  const std::string path = tempfile("warnmissing");
  // ONEB is placed in the layout but not stored, so it is the one name the warning can give.
  savelayout(path, {"ONEA.QRD", "ONEB.QRD"}, {"ONEA.QRD"});
  docholder back;
  char text[kRestoreTextSize + 1] = {0};
  int status = -1, oldformat = 0;
  clearmsg();
  gwork->pendingcode[0] = ' ';
  restorefile(back.doc, path.c_str(), 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr, 0, 0, 0, text,
              &status, nullptr);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(std::string(gwork->pendingcode, 6), "NEMBED");  // not among the file's designs
  char name[300] = {0};
  getmsgfilename(name);
  EXPECT_STREQ(name, "ONEB.QRD");
  gwork->pendingcode[0] = ' ';
  clearmsg();
  setcollectmode(keepmode);
  ::unlink(path.c_str());
}

// The layout places nothing, so the chain can only come from the file's directory. B is stored
// before A to show that its order is kept and names are not sorted.
TEST(OneUps, OneUpsOnlyInTheDirectoryAreRestored) {
  const std::string path = tempfile("dironly");
  savelayout(path, {}, {"ONEB.QRD", "ONEA.QRD"});
  docholder back;
  char text[kRestoreTextSize + 1] = {0};
  int status = -1, oldformat = 0;
  clearmsg();
  restorefile(back.doc, path.c_str(), 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr, 0, 0, 0, text,
              &status, nullptr);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(chainnames(back.doc), (std::vector<std::string>{"ONEB.QRD", "ONEA.QRD"}));
  for (zdoc_tag* d = back.doc->docchainnext; d != nullptr; d = d->docchainnext) {
    EXPECT_NE(d->rootsection, nullptr) << d->docfilename;
  }
  ::unlink(path.c_str());
}
