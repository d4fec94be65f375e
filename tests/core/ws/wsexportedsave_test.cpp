// The exported save and restore: isavedesign writes a design that irestore
// brings back bit for bit into a fresh document, and the caller's current
// document stays current.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

// Saves designs built in memory with isavedesign_impl and reads them back with irestore_impl, once
// from the whole file and once from copies cut at many lengths. Floats are compared by their
// bytes, so a change in the last bit fails. A document made by newdoc has to go back through
// dropdoc, which clears the current-document pointer if it names that document before the memory
// is freed.
zdoc_tag* newdoc() {
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  return doc;
}

void dropdoc(zdoc_tag* doc) {
  if (getcurdoc() == doc) setcurdoc(nullptr);
  freedoc(doc);
  std::free(doc);
}

// Searches depth first, left before right. A leaf of another kind gives null, so the search goes
// on in the right branch.
const zlineitem* firstline(const zitemtree* n) {
  if (n == nullptr) return nullptr;
  if (n->kind == TREE_LEAF) return n->item->type == ITEM_LINE ? static_cast<const zlineitem*>(n->item) : nullptr;
  const zlineitem* l = firstline(n->left);
  return l != nullptr ? l : firstline(n->right);
}

}  // namespace

TEST(WsExportedSave, IsavedesignThenIrestoreGiveTheSameBits) {
  const std::string path = ::testing::TempDir() + "wsexported_" + std::to_string(::getpid()) + ".QRD";
  zdoc_tag* a = newdoc();
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  zitem* slot = s;
  a->rootsection = makeitemnode(a, &slot);
  // Has to be set before the definevarbyname calls below, since variables are defined only in a
  // loaded document.
  a->loaded = 1;
  // Values whose bits a careless conversion would change.
  zlineitem* line = newlinexy(0.1f, -1.0f / 3.0f, 1e-7f, 12345.678f);
  line->itemnum = 100;
  line->typecode = 1;
  additemnode(a, line, a->rootsection, nullptr);
  clearmsg();
  definevarbyname(a, "R");
  setrealvarbyname(a, "R", 2.0f / 3.0f);
  definevarbyname(a, "T$");
  // Longer than the 255 characters one stored piece holds: 600 go out as 255, 255 and 90 and must
  // be joined again on reading.
  const std::string text(600, 'q');
  settextvarbyname(a, "T$", text.c_str());
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  std::snprintf(a->docfilename, sizeof a->docfilename, "%s", path.c_str());

  zdoc_tag* current = getcurdoc();
  EXPECT_EQ(isavedesign_impl(a, nullptr, 0, nullptr), 1);
  EXPECT_EQ(getcurdoc(), current);

  zdoc_tag* b = newdoc();
  char buffer[kRestoreTextSize + 1] = {0};
  // Starts at -1 so that the 0 expected below must have been written by the restore.
  int status = -1, skipped = -1;
  int16_t failcode = 0, tableversion = 0;
  unsigned char skippedkinds[17 * 46] = {0};
  EXPECT_EQ(irestore_impl(nullptr, path.c_str(), nullptr, b, nullptr, nullptr, nullptr, 0, buffer, &status, &failcode,
                     &tableversion, &skipped, skippedkinds, 0, nullptr, 0, nullptr),
            1)
      << buffer;
  EXPECT_EQ(getcurdoc(), current);
  EXPECT_EQ(status, 0);
  // The design keeps the version of the file it was read from.
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char head[12] = {0};
  ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  // The version is stored high byte first: bytes 0x27 and 0x1D give 39 * 256 + 29 = 10013.
  EXPECT_EQ(b->creatingversion, static_cast<int16_t>((head[10] << 8) | head[11]));
  EXPECT_GT(b->creatingversion, 10012);
  const zlineitem* got = firstline(b->rootsection);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->itemnum, 100);
  // Compares sixteen bytes from startx on, which relies on the four end coordinates lying side by
  // side in the struct. It reads the original line, which belongs to document a, so a may be
  // dropped only after this.
  EXPECT_EQ(std::memcmp(&got->geom.startx, &line->geom.startx, 4 * sizeof(float)), 0);
  float r = 0.0f;
  ASSERT_EQ(getrealvarbyname(b, "R", &r), 1);
  const float want = 2.0f / 3.0f;
  EXPECT_EQ(std::memcmp(&r, &want, sizeof r), 0);
  char t[700] = {0};
  ASSERT_EQ(gettextvarbyname(b, "T$", t, 699), 1);
  EXPECT_EQ(std::string(t), text);
  clearmsg();
  dropdoc(a);
  dropdoc(b);
  ::unlink(path.c_str());
}

// A file cut short is never reported as restored: irestore says 0 and leaves
// the break's code for the caller.
TEST(WsExportedSave, TruncatedFileIsAFailedRestore) {
  const std::string path = ::testing::TempDir() + "wscut_" + std::to_string(::getpid()) + ".QRD";
  const std::string cutpath = ::testing::TempDir() + "wscut_" + std::to_string(::getpid()) + "_c.QRD";
  zdoc_tag* a = newdoc();
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  zitem* slot = s;
  a->rootsection = makeitemnode(a, &slot);
  a->loaded = 1;
  for (int k = 0; k < 400; ++k) {
    zlineitem* line = newlinexy(static_cast<float>(k), 0.0f, static_cast<float>(k), 10.0f);
    // The number wraps every 290 lines to stay within int16_t: k = 289 gives 29000 and k = 290
    // gives 100 again, whereas k = 399 without the wrap would give 40000.
    line->itemnum = static_cast<int16_t>(100 + 100 * (k % 290));
    line->typecode = 1;
    additemnode(a, line, a->rootsection, nullptr);
  }
  std::snprintf(a->docfilename, sizeof a->docfilename, "%s", path.c_str());
  ASSERT_EQ(isavedesign_impl(a, nullptr, 0, nullptr), 1);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  ASSERT_GT(bytes.size(), 6000u);

  bool sawbreak = false;
  // A file of 9000 bytes, for example, is cut at 5000, 5700, 6400 and 7100, as the next step would
  // pass the bound of 7500.
  for (size_t cut = 5000; cut < bytes.size() - 1500; cut += 700) {
    FILE* o = std::fopen(cutpath.c_str(), "wb");
    ASSERT_NE(o, nullptr);
    std::fwrite(bytes.data(), 1, cut, o);
    std::fclose(o);
    zdoc_tag* b = newdoc();
    char text[kRestoreTextSize + 1] = {0};
    int status = 0;
    EXPECT_EQ(irestore_impl(nullptr, cutpath.c_str(), nullptr, b, nullptr, nullptr, nullptr, 0, text, &status,
                            nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr),
              0)
        << "cut at " << cut;
    // A cut need not end in this code, as the break may show up in another way; the check after
    // the loop asks for it at least once.
    if (msgis("UIFEOF")) sawbreak = true;
    clearmsg();
    // The pending code is separate from the message that clearmsg resets, so both are cleared
    // before the next cut.
    gwork->pendingcode[0] = ' ';
    dropdoc(b);
  }
  EXPECT_TRUE(sawbreak);
  dropdoc(a);
  ::unlink(path.c_str());
  ::unlink(cutpath.c_str());
}
