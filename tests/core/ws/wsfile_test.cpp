// Save and restore of whole designs: item and variable records, the restore
// by file kind, the temporary-file save, and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/filetype.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wsitems.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "core/ws/wsvars.h"
#include "korvid/context.h"

namespace {

std::string tempbase(const char* test) {
  return ::testing::TempDir() + "wsfile_" + std::to_string(::getpid()) + "_" + test;
}

struct docholder {
  zdoc_tag* doc;
  docholder() {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
  }
  ~docholder() {
    if (getcurdoc() == doc) setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
  }
};

zitemtree* makeroot(zdoc_tag* doc) {
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  zitem* slot = s;
  doc->rootsection = makeitemnode(doc, &slot);
  doc->loaded = 1;  // variables are defined only in a loaded document
  return doc->rootsection;
}

zitemtree* addsection(zdoc_tag* doc, zitemtree* parent, const char* name, int num, int cls) {
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  std::memcpy(assection(s)->name, name, std::min<size_t>(10, std::strlen(name)));
  assection(s)->itemnum = static_cast<uint16_t>(num);
  assection(s)->typecode = static_cast<int16_t>(cls);
  zitemtree* node = nullptr;
  additemnode(doc, s, parent, &node);
  if (node != nullptr && node->header != nullptr) node->header->parentnode = parent;
  return node;
}

void addline(zdoc_tag* doc, zitemtree* sec, int num, int type, float x0, float y0, float x1, float y1) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  zlineitem* l = asline(it);
  l->itemnum = static_cast<uint16_t>(num);
  l->typecode = static_cast<int16_t>(type);
  l->pointage = 2;
  l->geom.startx = x0;
  l->geom.starty = y0;
  l->geom.endx = x1;
  l->geom.endy = y1;
  l->geom.radius = -1.0f;
  double dx = double(x1) - x0, dy = double(y1) - y0;
  l->geom.length = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  additemnode(doc, it, sec, nullptr);
}

void addtext(zdoc_tag* doc, zitemtree* sec, int num, const std::string& text) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_TEXT);
  ztextitem* t = astext(it);
  t->itemnum = static_cast<uint16_t>(num);
  t->typecode = 1;
  t->cell.size = 2.5f;
  t->cell.anchorx = 10.0f;
  t->cell.anchory = 20.0f;
  t->widthscale = 1.0f;
  t->justify = 6;
  makelongstr(text.data(), static_cast<int>(text.size()), &t->text);
  additemnode(doc, it, sec, nullptr);
}

void setreal(zdoc_tag* doc, const char* name, float v) {
  clearmsg();
  definevarbyname(doc, name);
  clearmsg();
  setrealvarbyname(doc, name, v);
  clearmsg();
}

void settext(zdoc_tag* doc, const char* name, const std::string& v) {
  clearmsg();
  definevarbyname(doc, name);
  clearmsg();
  settextvarbyname(doc, name, v.c_str());
  clearmsg();
}

std::string bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  char b[12];
  std::snprintf(b, sizeof b, "%08x", u);
  return b;
}

std::string longtext(const zlongstring* s) {
  if (s == nullptr) return "";
  std::string out(static_cast<size_t>(longstrlen(s)) + 1, '\0');
  int16_t n = 0;
  igettextstr_impl(s, out.data(), &n);
  out.resize(static_cast<size_t>(n));
  return out;
}

void dumpnode(const zitemtree* n, std::ostringstream& o, int depth) {
  if (n == nullptr) return;
  if (n->header != nullptr) {
    o << std::string(static_cast<size_t>(depth), ' ') << "S[" << std::string(n->header->name, 10) << "] "
      << n->header->classcode << " #" << n->firstnum << "\n";
    dumpnode(n->left, o, depth + 1);
    dumpnode(n->right, o, depth + 1);
    return;
  }
  if (n->kind == TREE_LEAF) {
    const zitem* it = n->item;
    const zitemhdr* h = static_cast<const zitemhdr*>(it);
    o << std::string(static_cast<size_t>(depth), ' ') << "I" << it->type << " #" << h->itemnum << " t"
      << h->typecode;
    if (it->type == ITEM_LINE) {
      const zgeomline& g = asline(it)->geom;
      o << " " << bits(g.startx) << bits(g.starty) << bits(g.endx) << bits(g.endy) << bits(g.radius);
    } else if (it->type == ITEM_TEXT) {
      const ztextitem* t = static_cast<const ztextitem*>(it);
      o << " " << bits(t->cell.anchorx) << bits(t->cell.size) << " '" << longtext(t->text) << "'";
    }
    o << "\n";
    return;
  }
  dumpnode(n->left, o, depth);
  dumpnode(n->right, o, depth);
}

void dumpvars(zdoc_tag* doc, const zvarrecord* chain, std::ostringstream& o, int depth) {
  for (const zvarrecord* n = chain; n != nullptr; n = n->next) {
    for (int i = 0; i < n->count; ++i) {
      o << std::string(static_cast<size_t>(depth), ' ') << "V" << n->keys[i] << " ";
      zvarslot* s = varslotat(doc, n->slots[i]);
      switch (wsvarkeykind(static_cast<int32_t>(n->keys[i]))) {
        case 1: o << "'" << longtext(s->text) << "'\n"; break;
        case 2:
          o << "{\n";
          dumpvars(doc, s->members, o, depth + 1);
          o << "}\n";
          break;
        default: o << bits(s->real) << "\n"; break;
      }
    }
  }
}

std::string dump(zdoc_tag* doc) {
  std::ostringstream o;
  dumpnode(doc->rootsection, o, 0);
  dumpvars(doc, doc->varlist, o, 0);
  return o.str();
}

// A design with nested sections, lines, texts of several lengths and variables.
void builddesign(zdoc_tag* doc) {
  zitemtree* root = makeroot(doc);
  addline(doc, root, 100, 1, 0.0f, 0.0f, 100.5f, 0.1f);
  addline(doc, root, 150, 300, 100.5f, 0.1f, 37.25f, 80.0f);
  addtext(doc, root, 250, "A");
  zitemtree* sub = addsection(doc, root, "SUB", 300, 12);
  addline(doc, sub, 100, 2, 1.0f, 2.0f, 3.0f, 4.0f);
  zitemtree* inner = addsection(doc, sub, "INNER", 200, 300);
  addline(doc, inner, 100, 180, -1.0f, -2.0f, 5.0f, 6.0f);
  addtext(doc, inner, 200, std::string(600, 'x'));
  addline(doc, root, 400, 1, 9.0f, 9.0f, 10.0f, 10.0f);
  setreal(doc, "A", 1.25f);
  setreal(doc, "TINY", 0.0f);
  settext(doc, "T$", std::string(600, 't'));
  settext(doc, "S$", "s");
  clearmsg();
  definevarbyname(doc, "R.");
  setreal(doc, "R.A", 3.0f);
  clearmsg();
  definevarbyname(doc, "R.B.");
  settext(doc, "R.B.C$", "inner text");
  settext(doc, "R.L$", std::string(300, 'l'));
}

std::vector<uint8_t> readall(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeall(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

}  // namespace

TEST(WsFile, RoundTripKeepsItemsSectionsAndVariables) {
  std::string path = tempbase("roundtrip") + ".QRD";
  docholder a;
  builddesign(a.doc);
  std::string before = dump(a.doc);
  setreal(a.doc, "TINY", 1e-12f);
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);

  docholder b;
  ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(dump(b.doc), before);
  // The real below 1e-10 went out as zero.
  float tiny = -1.0f;
  getrealvarbyname(b.doc, "TINY", &tiny);
  EXPECT_EQ(tiny, 0.0f);
  char text[700];
  ASSERT_EQ(gettextvarbyname(b.doc, "T$", text, 699), 1);
  EXPECT_EQ(std::string(text), std::string(600, 't'));
  clearmsg();
  ::unlink(path.c_str());
}

TEST(WsFile, VariableIndexIsInKeyOrderAfterReading) {
  std::string path = tempbase("order") + ".QRD";
  docholder a;
  makeroot(a.doc);
  for (const char* n : {"ZZ", "B", "M", "A", "Q"}) setreal(a.doc, n, 1.0f);
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  docholder b;
  ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1);
  uint32_t last = 0;
  int count = 0;
  for (zvarrecord* n = b.doc->varlist; n != nullptr; n = n->next)
    for (int i = 0; i < n->count; ++i, ++count) {
      EXPECT_GT(n->keys[i], last);
      last = n->keys[i];
    }
  EXPECT_EQ(count, 5);
  ::unlink(path.c_str());
}

TEST(WsFile, RuleTypeFallbackBytes) {
  EXPECT_EQ(ruletypefallback(180), 180);
  EXPECT_EQ(ruletypefallback(300), 44);
  EXPECT_EQ(ruletypefallback(262), 10);
  EXPECT_EQ(ruletypefallback(256), 13);
  EXPECT_EQ(ruletypefallback(260), 0);
}

TEST(WsFile, SaveNeverTouchesTargetUntilComplete) {
  std::string path = tempbase("atomic") + ".QRD";
  writeall(path, {'o', 'l', 'd'});
  docholder a;
  builddesign(a.doc);
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  std::vector<uint8_t> got = readall(path);
  ASSERT_GT(got.size(), 1024u);
  EXPECT_EQ(std::memcmp(got.data(), "I-code ", 7), 0);
  // No temporary file stays behind in the target's folder.
  char temp[600];
  savetempname(::testing::TempDir().c_str(), temp, sizeof temp);
  struct stat sb;
  EXPECT_NE(::stat(temp, &sb), 0);
  ::unlink(path.c_str());
}

TEST(WsFile, FailedRenameKeepsTargetAndAdvancesTempLetter) {
  // A folder as the target: the rename over it fails.
  std::string path = tempbase("renamefail") + ".QRD";
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  std::string folder = path.substr(0, path.find_last_of('/'));
  char before[600];
  savetempname(folder.c_str(), before, sizeof before);
  docholder a;
  builddesign(a.doc);
  EXPECT_EQ(savedesignfile(a.doc, path.c_str(), 0), 0);
  clearmsg();
  struct stat sb;
  ASSERT_EQ(::stat(path.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISDIR(sb.st_mode));
  // The complete design lies in the temporary file; the next name ends in
  // the next letter.
  EXPECT_EQ(::stat(before, &sb), 0);
  char after[600];
  savetempname(folder.c_str(), after, sizeof after);
  std::string b(before), c(after);
  EXPECT_EQ(c.back(), static_cast<char>(b.back() + 1));
  EXPECT_EQ(c.substr(0, c.size() - 1), b.substr(0, b.size() - 1));
  ::unlink(before);
  ::rmdir(path.c_str());
}

TEST(WsFile, ForeignKinds) {
  std::string path = tempbase("kinds");
  struct kindcase {
    const char* ext;
    std::string content;
    const char* code;
  } cases[] = {
      {".pdf", "%PDF-1.4\n%%EOF\n", "DRISYS"},
      {".ps", "  %!PS-Adobe-3.0\n", "DRISYS"},
      {".dxf", "999\ncomment\n0\nSECTION\n2\nHEADER\n", "NOTIMP"},
  };
  for (const kindcase& k : cases) {
    std::string f = path + k.ext;
    writeall(f, std::vector<uint8_t>(k.content.begin(), k.content.end()));
    docholder d;
    EXPECT_EQ(restoredesignfile(d.doc, f.c_str()), 0) << k.ext;
    EXPECT_TRUE(msgis(k.code)) << k.ext << " " << std::string(gwork->messagecode, 6);
    clearmsg();
    ::unlink(f.c_str());
  }
  docholder d;
  EXPECT_EQ(restoredesignfile(d.doc, (path + ".missing").c_str()), 0);
  EXPECT_TRUE(msgis("UFANEX"));
  clearmsg();
}

TEST(WsFile, FileTypeDetection) {
  auto kind = [](const std::string& s) {
    char buf[1024] = {0};
    std::memcpy(buf, s.data(), std::min<size_t>(s.size(), 1023));
    return igetwsptype_impl(buf);
  };
  EXPECT_EQ(kind("  %!PS-Adobe"), 3);
  EXPECT_EQ(kind("%PDF-1.7"), 13);
  EXPECT_EQ(kind(std::string("\x00\x01\x00\x03", 4)), 2);
  EXPECT_EQ(kind(std::string("\xFF\x01\x00\x03", 4)), 2);
  uint8_t dxf = coresettings->dxfreader;
  coresettings->dxfreader = 0;
  EXPECT_EQ(kind("999\ncomment\n0\nSECTION\n"), 4);
  coresettings->dxfreader = 1;
  EXPECT_EQ(kind("999\ncomment\n0\nSECTION\n"), 14);
  coresettings->dxfreader = dxf;
  EXPECT_EQ(kind("5\nx\n0\nSECTION\n"), 0);
  std::string icode("I-code MS ", 10);
  icode.append(5, '\0');
  icode.push_back(14);
  EXPECT_EQ(kind(icode), 0);
  icode.back() = 15;
  EXPECT_EQ(kind(icode), 1);
  EXPECT_EQ(i3DImportFileType_impl("part.PRT.3"), 43);
  EXPECT_EQ(i3DImportFileType_impl("model.STEP"), 39);
  EXPECT_EQ(i3DImportFileType_impl("scene.DAE"), 57);
  EXPECT_FALSE(iSpatialImportType_impl(59));
}

TEST(WsFile, StoppedRestoreFailsAndMarksDocumentIncomplete) {
  std::string path = tempbase("stop") + ".QRD";
  docholder a;
  builddesign(a.doc);
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  docholder b;
  makeroot(b.doc);
  std::string before = dump(b.doc);
  gwork->stopflag = 1;
  EXPECT_EQ(restoredesignfile(b.doc, path.c_str()), 0);
  gwork->stopflag = 0;
  EXPECT_TRUE(msgis("ZZSTOP"));
  clearmsg();
  EXPECT_TRUE(docincomplete(b.doc));
  EXPECT_EQ(dump(b.doc), before);
  // Saving the incomplete document over its file is refused.
  EXPECT_EQ(savedesignfile(b.doc, path.c_str(), 0), 0);
  clearmsg();
  ::unlink(path.c_str());
}

TEST(WsFile, DamagedFilesNeverCrashNorChangeTheDocumentOnFailure) {
  std::string path = tempbase("damaged") + ".QRD";
  docholder a;
  builddesign(a.doc);
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  const std::vector<uint8_t> good = readall(path);
  ASSERT_FALSE(good.empty());
  std::mt19937 rng(12345);
  std::string variant = tempbase("variant") + ".QRD";
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = good;
    switch (round % 3) {
      case 0:
        bad.resize(rng() % bad.size());
        break;
      case 1:
        for (int k = 0; k < 1 + round % 8; ++k) bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      default:
        for (int k = 0; k < 4; ++k) bad[1024 + rng() % (bad.size() - 1024)] = static_cast<uint8_t>(rng());
        break;
    }
    writeall(variant, bad);
    docholder d;
    makeroot(d.doc);
    setreal(d.doc, "KEEP", 7.0f);
    std::string before = dump(d.doc);
    int r = restoredesignfile(d.doc, variant.c_str());
    if (r == 0) {
      EXPECT_EQ(dump(d.doc), before) << "round " << round;
    }
    clearmsg();
    gwork->pendingcode[0] = ' ';
  }
  ::unlink(variant.c_str());
  ::unlink(path.c_str());
}

TEST(WsFile, SectionsNestedTooDeepStopWithSecerr) {
  std::string path = tempbase("deep") + ".QRD";
  docholder a;
  zitemtree* sec = makeroot(a.doc);
  for (int d = 0; d < 51; ++d) sec = addsection(a.doc, sec, "N", 100, 0);
  addline(a.doc, sec, 100, 1, 0, 0, 1, 1);
  clearmsg();
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  docholder b;
  EXPECT_EQ(restoredesignfile(b.doc, path.c_str()), 0);
  EXPECT_TRUE(msgis("SECERR"));
  clearmsg();
  EXPECT_EQ(b.doc->rootsection, nullptr);  // unchanged on failure
  ::unlink(path.c_str());
}

TEST(WsFile, LongTextAndRecordVariableLayout) {
  std::string path = tempbase("varlayout") + ".QRD";
  docholder a;
  makeroot(a.doc);
  settext(a.doc, "T$", std::string(255, 'a') + std::string(255, 'b') + std::string(90, 'c'));
  definevarbyname(a.doc, "R.");
  setreal(a.doc, "R.A", 2.0f);
  definevarbyname(a.doc, "R.B.");
  settext(a.doc, "R.B.C$", "cc");
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  std::vector<uint8_t> f = readall(path);
  auto be32 = [](int32_t v) {
    return std::vector<uint8_t>{uint8_t(uint32_t(v) >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  };
  auto find = [&](const std::vector<uint8_t>& pat, size_t from) {
    auto it = std::search(f.begin() + static_cast<long>(from), f.end(), pat.begin(), pat.end());
    return it == f.end() ? std::string::npos : static_cast<size_t>(it - f.begin());
  };
  // Three pieces under one key: 255, 255 and 90 characters.
  std::vector<uint8_t> t = be32(wspackname("T$"));
  size_t p1 = find(t, 36);
  ASSERT_NE(p1, std::string::npos);
  EXPECT_EQ(f[p1 + 4], 255);
  size_t p2 = find(t, p1 + 5);
  ASSERT_NE(p2, std::string::npos);
  EXPECT_EQ(f[p2 + 4], 255);
  size_t p3 = find(t, p2 + 5);
  ASSERT_NE(p3, std::string::npos);
  EXPECT_EQ(f[p3 + 4], 90);
  // R(2), A, B(1), C in a row.
  size_t r = find(be32(wspackname("R.")), 36);
  ASSERT_NE(r, std::string::npos);
  EXPECT_EQ((f[r + 4] << 8) | f[r + 5], 2);
  EXPECT_EQ(find(be32(wspackname("A")), r + 6), r + 6);
  size_t b = r + 14;
  EXPECT_EQ(find(be32(wspackname("B.")), b), b);
  EXPECT_EQ((f[b + 4] << 8) | f[b + 5], 1);
  EXPECT_EQ(find(be32(wspackname("C$")), b + 6), b + 6);

  docholder c;
  ASSERT_EQ(restoredesignfile(c.doc, path.c_str()), 1);
  char text[700];
  ASSERT_EQ(gettextvarbyname(c.doc, "T$", text, 699), 1);
  EXPECT_EQ(std::strlen(text), 600u);
  ASSERT_EQ(gettextvarbyname(c.doc, "R.B.C$", text, 699), 1);
  EXPECT_STREQ(text, "cc");
  clearmsg();
  ::unlink(path.c_str());
}
