// Save and restore of whole designs: item and variable records, the restore
// by file kind, the temporary-file save, and damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/geom/transform.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/mfg/bridgedata.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/filetype.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/vocabids.h"
#include "core/style/fontencoding.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsitems.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrecords.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "core/ws/wsvars.h"
#include "korvid/context.h"

namespace {

std::string tempbase(const char* test) {
  return ::testing::TempDir() + "wsfile_" + std::to_string(::getpid()) + "_" + test;
}

std::string restoreconsole;
void capturerestore(const uint8_t* bytes, int length) {
  restoreconsole.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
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
  restoreconsole.clear();
  const consolesink keep = setconsolesink(capturerestore);
  EXPECT_EQ(savedesignfile(a.doc, path.c_str(), 0), 0);
  EXPECT_TRUE(msgis("UFAREN"));
  flushoutline();
  setconsolesink(keep);
  clearmsg();
  // The console names where the design is and holds the user there.
  EXPECT_NE(restoreconsole.find(std::string("  Workspace saved as ") + before), std::string::npos) << restoreconsole;
  EXPECT_NE(restoreconsole.find("Hit enter to continue > "), std::string::npos) << restoreconsole;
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
      // A drawing without its ENTITIES section, and a binary one.
      {".dxf", "999\ncomment\n0\nSECTION\n2\nHEADER\n", "UIMISF"},
      {".dwg", "AC1015\0\0\0", "DRISYS"},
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

// Under REStore an imported drawing reports its kind on the console, as a
// workspace does; restored for another command it says nothing.
TEST(WsFile, RestoreOfADrawingNamesItsKind) {
  const std::string f = tempbase("drawing") + ".dxf";
  const std::string content =
      "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n";
  writeall(f, std::vector<uint8_t>(content.begin(), content.end()));
  const uint8_t reader = coresettings->dxfreader;
  coresettings->dxfreader = 0;
  const int32_t keepcmd = gwork->parsedcmd.cmdcode;
  for (const int32_t verb : {static_cast<int32_t>(VERB_RESTORE), static_cast<int32_t>(VERB_SAVE)}) {
    gwork->parsedcmd.cmdcode = verb;
    restoreconsole.clear();
    const consolesink keep = setconsolesink(capturerestore);
    docholder d;
    char text[kRestoreTextSize + 1] = {0};
    int status = -1;
    clearmsg();
    restorefile(d.doc, f.c_str(), 0, kRestoreInto, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, text, &status,
                nullptr);
    const std::string code(gwork->messagecode, 6);
    flushoutline();
    setconsolesink(keep);
    EXPECT_TRUE(msgok()) << code;
    EXPECT_EQ(d.doc->fileformat, 4);
    if (verb == VERB_RESTORE) {
      EXPECT_NE(restoreconsole.find("  DXF file restored."), std::string::npos) << restoreconsole;
    } else {
      EXPECT_EQ(restoreconsole.find("restored"), std::string::npos) << restoreconsole;
    }
    clearmsg();
  }
  gwork->parsedcmd.cmdcode = keepcmd;
  coresettings->dxfreader = reader;
  ::unlink(f.c_str());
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
  // Plot text: instructions with numeric parameters or labels score; one
  // instruction alone, or prose, is not a plot.
  EXPECT_EQ(kind("IN;SP1;PU0,0;PD100,100,200,0;LBBox\x03;PU;"), 7);
  EXPECT_EQ(kind("PA1,2;"), 0);
  EXPECT_EQ(kind("Dear reader, nothing here plots."), 0);
  EXPECT_EQ(i3DImportFileType_impl("part.PRT.3"), 43);
  EXPECT_EQ(i3DImportFileType_impl("model.STEP"), 39);
  EXPECT_EQ(i3DImportFileType_impl("scene.DAE"), 57);
  // A name that is all extension has none; a folder's dot is no extension.
  EXPECT_EQ(i3DImportFileType_impl(".obj"), 0);
  EXPECT_EQ(i3DImportFileType_impl("/tmp/.obj"), 59);
  EXPECT_EQ(i3DImportFileType_impl("/tmp/v1.step/notes"), 0);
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
    // A file cut short is never taken for the design; what was read before
    // the break ("UIFEOF") may stay, any other failure changes nothing.
    if (round % 3 == 0) {
      EXPECT_EQ(r, 0) << "round " << round << " cut to " << bad.size();
    }
    if (r == 0 && !msgis("UIFEOF")) {
      EXPECT_EQ(dump(d.doc), before) << "round " << round;
    }
    clearmsg();
    gwork->pendingcode[0] = ' ';
  }
  // Nor is one whose header is damaged: the mark "I-code ", the key of the
  // design directory, the format level.
  struct headercase {
    size_t at;
    uint8_t value;
  } headers[] = {{0, 'i'}, {6, 0}, {14, 1}, {15, 14}, {12, 0x07}, {12, 0x00}};
  for (const headercase& h : headers) {
    std::vector<uint8_t> bad = good;
    bad[h.at] = h.value;
    writeall(variant, bad);
    docholder d;
    makeroot(d.doc);
    std::string before = dump(d.doc);
    EXPECT_EQ(restoredesignfile(d.doc, variant.c_str()), 0) << "byte " << h.at;
    EXPECT_FALSE(msgok()) << "byte " << h.at;
    EXPECT_EQ(dump(d.doc), before) << "byte " << h.at;
    clearmsg();
    gwork->pendingcode[0] = ' ';
  }
  ::unlink(variant.c_str());
  ::unlink(path.c_str());
}

// Room for the records is taken from the item stream's length before it is
// read; a table of contents claiming a stream far longer than the file
// holds must not make the pools take room for records that are not there,
// and the restore fails as it would without the room taken.
TEST(WsFile, StreamClaimedLongerThanTheFileTakesNoRoomForIt) {
  const std::string path = tempbase("longstream") + ".QRD";
  const std::string variant = tempbase("longstreamvariant") + ".QRD";
  docholder a;
  builddesign(a.doc);
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  zwsstate* s = openwsfile(path.c_str(), false, nullptr, nullptr, false);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(openwsdesign(s, nullptr), 1);
  const zwsarea records = s->records;
  closewsfile(&s);
  const std::vector<uint8_t> good = readall(path);
  // The table entry of the stream: key, start, end (big-endian).
  auto be32 = [](std::vector<uint8_t>& v, size_t at, int32_t x) {
    for (int k = 0; k < 4; ++k) v[at + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint32_t>(x) >> (24 - 8 * k));
  };
  std::vector<uint8_t> entry(10, 0);
  entry[1] = kWsKeyRecords;
  be32(entry, 2, records.start);
  be32(entry, 6, records.end);
  const auto at = std::search(good.begin(), good.end(), entry.begin(), entry.end());
  ASSERT_NE(at, good.end());
  const size_t endat = static_cast<size_t>(at - good.begin()) + 6;
  for (int32_t claimed : {static_cast<int32_t>(good.size()) * 4096, INT32_MAX - kBlockSize}) {
    SCOPED_TRACE(claimed);
    std::vector<uint8_t> bad = good;
    be32(bad, endat, claimed);
    writeall(variant, bad);
    const size_t lines = itemroom(ITEM_LINE);
    const size_t nodes = treenoderoom();
    docholder d;
    EXPECT_EQ(restoredesignfile(d.doc, variant.c_str()), 0);
    // The bytes after the stream are read as records: not a record code.
    EXPECT_TRUE(msgis("NICODW")) << std::string(gwork->messagecode, 6);
    EXPECT_EQ(d.doc->rootsection, nullptr);
    // At most a slab of the usual growth each, not the millions of records
    // the claimed length could hold.
    EXPECT_LE(itemroom(ITEM_LINE), lines + 65536);
    EXPECT_LE(treenoderoom(), nodes + 65536);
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

namespace {

template <typename T>
T* newitem(int type, int num, int rule) {
  zitem* it = nullptr;
  allocitem(&it, type);
  zitemhdr* h = ashdr(it);
  h->itemnum = static_cast<uint16_t>(num);
  h->typecode = static_cast<int16_t>(rule);
  return static_cast<T*>(it);
}

void put(zdoc_tag* doc, zitemtree* sec, zitem* it) { additemnode(doc, it, sec, nullptr); }

void reals(std::ostringstream& o, std::initializer_list<float> v) {
  for (float f : v) o << bits(f) << ",";
}

// Every field an item keeps in the file. Left out because the file has no
// place for them: text and dimension cell.width/height (measured again when
// read), dimension vals2[1], image yres (one resolution is stored), image
// spare and filenumber, decoded/rowbytes/pixels/shared/usecount/kept/palette (the
// image code's own state), a report window's file name unless its file type
// is 5, and the extents of sub-sections (recomputed). The line's bridge
// record is compared by its values.
void dumpitem(const zitem* it, std::ostringstream& o) {
  const zitemhdr* h = static_cast<const zitemhdr*>(it);
  o << "I" << it->type << " #" << h->itemnum << " t" << h->typecode << " ";
  switch (it->type) {
    case ITEM_LINE: {
      const zlineitem* l = asline(it);
      const zgeomline& g = l->geom;
      o << l->pointage << "/" << int(l->bridgeset) << "/" << int(l->bridgekind) << " ";
      if (l->bridge != nullptr) {
        zbridgedata b;
        copybridgedata(l->bridgekind, l->bridge, &b);
        o << "B" << b.kind << "/" << b.style << "/" << b.count << "/" << b.nickcount << "/" << b.nickattr << "/"
          << b.varying << " ";
        reals(o, {b.width, b.nickwidth});
        for (int i = 0; i < b.count; ++i) reals(o, {b.centres[i], b.varying ? b.widths[i] : 0.0f});
        for (int i = 0; i < b.nickcount; ++i) reals(o, {b.nickcentres[i], b.varying ? b.nickwidths[i] : 0.0f});
      }
      reals(o, {g.startx, g.starty, g.endx, g.endy, g.radius});
      if (g.radius >= 0.0f) reals(o, {g.centrex, g.centrey, g.sweep});
      break;
    }
    case ITEM_TEXT: {
      const ztextitem* t = static_cast<const ztextitem*>(it);
      o << t->justify << "/" << t->filenum << " ";
      reals(o, {t->cell.size, t->cell.angle, t->cell.slant, t->cell.anchorx, t->cell.anchory, t->expand,
                t->widthscale});
      o << "'" << longtext(t->text) << "' c'" << longtext(t->calctext) << "' d'" << longtext(t->desc) << "'";
      break;
    }
    case ITEM_ARROW: {
      const zarrowitem* a = static_cast<const zarrowitem*>(it);
      o << a->headflags << " ";
      reals(o, {a->start.x, a->start.y, a->end.x, a->end.y, a->headsize, a->width, a->sweep});
      break;
    }
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: {
      const zdimitem* d = static_cast<const zdimitem*>(it);
      o << d->format << "/" << d->vals[0] << "/" << d->vals[1] << "/" << d->vals[2] << "/" << d->vals[3] << "/"
        << d->vals[4] << "/" << d->vals2[1] << "/" << d->flags << "/" << d->pts.kind << " ";
      reals(o, {d->value, d->drawval, d->cell.size, d->cell.angle, d->cell.slant, d->cell.anchorx, d->cell.anchory,
                d->pts.a.x, d->pts.a.y, d->pts.b.x, d->pts.b.y, d->pts.g.x, d->pts.g.y, d->pts.h.x, d->pts.h.y,
                d->pts.e1, d->pts.e2});
      o << "'" << std::string(d->text, static_cast<size_t>(d->textlen)) << "'";
      break;
    }
    case ITEM_CONLINE: {
      const zconitem* c = static_cast<const zconitem*>(it);
      o << c->kind << " ";
      reals(o, {c->point.x, c->point.y, c->vector.x, c->vector.y});
      break;
    }
    case ITEM_MASK: {
      const zmaskitem* m = static_cast<const zmaskitem*>(it);
      reals(o, {m->pos.x, m->pos.y, m->dir.x, m->dir.y, m->width, m->length});
      break;
    }
    case ITEM_BEZIER: {
      const zbezieritem* b = asbezier(it);
      o << b->pointage << "/" << int(b->flag) << " ";
      for (const zcoord_tag& p : b->p) reals(o, {p.x, p.y});
      break;
    }
    case ITEM_IMAGE: {
      const zimageitem* im = static_cast<const zimageitem*>(it);
      o << im->width << "x" << im->height << "/" << im->pixelkind << "/" << im->bits << "/" << im->polarity << "/"
        << im->fourcorner << "/" << im->encoding << "/" << im->xres << "/" << im->extflag << " ";
      reals(o, {im->trans.tx, im->trans.ty, im->trans.m11, im->trans.m12, im->trans.m21, im->trans.m22,
                im->extreals[0], im->extreals[1], im->ext3d[0], im->ext3d[1], im->ext3d[2], im->ext3d[3]});
      for (const zcoord_tag& p : im->corners) reals(o, {p.x, p.y});
      o << " n'" << longtext(im->name) << "' data'"
        << std::string(reinterpret_cast<const char*>(im->source), static_cast<size_t>(im->sourcelen)) << "'";
      break;
    }
    case ITEM_FILEWIN: {
      const zfilewinitem* f = static_cast<const zfilewinitem*>(it);
      o << f->filetype << "/" << f->filenum << "/" << f->sideup << "/" << f->anchor << "/" << f->rotation << "/"
        << f->ivals[0] << "/" << f->ivals[1] << " ";
      reals(o, {f->scale, f->margin, f->corner1.x, f->corner1.y, f->corner2.x, f->corner2.y});
      if (f->filetype == 5) o << "'" << longtext(f->filename) << "'";
      break;
    }
    default: break;
  }
  o << "\n";
}

void fulldumpnode(const zitemtree* n, std::ostringstream& o, int depth) {
  if (n == nullptr) return;
  if (n->header != nullptr) {
    o << std::string(static_cast<size_t>(depth), ' ') << "S[" << std::string(n->header->name, 10) << "] "
      << n->header->classcode << " #" << n->firstnum << " s" << n->header->stroke << " "
      // The width belongs to the stroke code only when its units digit is set.
      << (n->header->stroke % 10 > 0 ? bits(n->header->strokewidth) : "-") << "\n";
    fulldumpnode(n->left, o, depth + 1);
    fulldumpnode(n->right, o, depth + 1);
    return;
  }
  if (n->kind == TREE_LEAF) {
    o << std::string(static_cast<size_t>(depth), ' ');
    dumpitem(n->item, o);
    return;
  }
  fulldumpnode(n->left, o, depth);
  fulldumpnode(n->right, o, depth);
}

std::string fulldump(zdoc_tag* doc) {
  std::ostringstream o;
  fulldumpnode(doc->rootsection, o, 0);
  dumpvars(doc, doc->varlist, o, 0);
  return o.str();
}

uint8_t kImageA[] = "first image's compressed bytes";
uint8_t kImageB[] = "second";

zimageitem* makeimage(int num, uint8_t* data, int len, float x) {
  zimageitem* im = newitem<zimageitem>(ITEM_IMAGE, num, 1);
  im->trans = ztransform_tag{x, 2.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  im->width = 4;
  im->height = 3;
  im->pixelkind = 3;
  im->bits = 24;
  im->polarity = 7;
  im->encoding = 2;
  im->source = data;
  im->sourcelen = len;
  im->xres = 300;
  im->yres = 300;
  return im;
}

// Every item kind, nested sections, texts of 1 to 600 characters and
// calculation texts, images (one shared) and variables.
void buildfulldesign(zdoc_tag* doc) {
  builddesign(doc);
  zitemtree* root = doc->rootsection;
  zitemtree* all = addsection(doc, root, "ALL", 500, 12);
  int num = 100;
  zlineitem* arc = newitem<zlineitem>(ITEM_LINE, num, 2);
  arc->pointage = 3;
  arc->bridgeset = 7;
  zgeomline& g = arc->geom;
  g.startx = 10.0f;
  g.starty = 0.0f;
  g.centrex = 0.0f;
  g.centrey = 0.0f;
  g.sweep = 1.5f;
  g.radius = 10.0f;
  g.endx = static_cast<float>(10.0 * std::cos(1.5));
  g.endy = static_cast<float>(10.0 * std::sin(1.5));
  g.length = 15.0f;
  put(doc, all, arc);
  const int lengths[] = {1, 131, 132, 244, 253, 254, 300, 600};
  for (int n : lengths) {
    ztextitem* t = newitem<ztextitem>(ITEM_TEXT, num += 100, 1);
    t->justify = static_cast<int16_t>(n % 9);
    t->cell = {3.5f, 0.25f, 0.1f, float(n), -float(n), 0.0f, 0.0f};
    t->expand = 0.5f;
    t->widthscale = 0.75f;
    t->filenum = static_cast<int16_t>(n % 5);
    std::string text(static_cast<size_t>(n), 'a' + n % 26);
    makelongstr(text.data(), n, &t->text);
    if (n >= 253) {
      std::string calc(static_cast<size_t>(n), 'c');
      makelongstr(calc.data(), n, &t->calctext);
      makelongstr("report text", 11, &t->desc);
    }
    put(doc, all, t);
  }
  for (float sweep : {0.0f, 0.5f}) {
    zarrowitem* a = newitem<zarrowitem>(ITEM_ARROW, num += 100, 1);
    a->start = {1.0f, 2.0f};
    a->end = {3.0f, 4.0f};
    a->headsize = 2.0f;
    a->width = 0.25f;
    a->sweep = sweep;
    a->headflags = 4;
    put(doc, all, a);
  }
  for (int kind = ITEM_DIM1; kind <= ITEM_DIM4; ++kind) {
    zdimitem* d = newitem<zdimitem>(kind, num += 100, 1);
    d->value = 12.5f * kind;
    d->format = static_cast<int16_t>(kind);
    // A second number format is kept only with alternate units (5..8): a
    // dimension in plain inches or millimetres has none. The head type is
    // not part of the stored dimension.
    d->vals[0] = kind == ITEM_DIM1 ? 0 : 3;
    d->vals[1] = kind == ITEM_DIM1 ? 2 : 5;
    d->vals[2] = kind % 3;
    d->vals[3] = kind;
    d->vals[4] = 2;
    d->vals2[1] = 4;
    d->cell = {2.0f, 0.5f, 0.0f, 5.0f, 6.0f, 0.0f, 0.0f};
    d->pts = {static_cast<int16_t>(kind), {1, 2}, {3, 4}, {5, 6}, {7, 8}, 0.5f, 0.75f};
    d->drawval = 0.125f;
    d->flags = 0x8001;
    std::memcpy(d->text, "12.5 mm", 7);
    d->textlen = 7;
    put(doc, all, d);
  }
  for (int k = 0; k < 3; ++k) {
    zconitem* c = newitem<zconitem>(ITEM_CONLINE, num += 100, 1);
    c->kind = static_cast<int16_t>(k);
    c->point = {float(k), 1.0f};
    c->vector = {0.0f, 1.0f};
    put(doc, all, c);
  }
  zmaskitem* m = newitem<zmaskitem>(ITEM_MASK, num += 100, 1);
  m->pos = {1, 2};
  m->dir = {0, 1};
  m->width = 3;
  m->length = 4;
  put(doc, all, m);
  for (int k = 0; k < 2; ++k) {
    zbezieritem* b = newitem<zbezieritem>(ITEM_BEZIER, num += 100, 1);
    b->pointage = 2;
    // A line's subtype stops at 100, a curve's does not.
    b->flag = static_cast<uint8_t>(k == 0 ? 0 : 150);
    // The second curve starts where the first ends (no pen record).
    b->p[0] = k == 0 ? zcoord_tag{0, 0} : zcoord_tag{3, 3};
    b->p[1] = {1, 2};
    b->p[2] = {2, 1};
    b->p[3] = k == 0 ? zcoord_tag{3, 3} : zcoord_tag{9, 9};
    put(doc, all, b);
  }
  put(doc, all, makeimage(num += 100, kImageA, sizeof kImageA - 1, 1.0f));
  put(doc, all, makeimage(num += 100, kImageB, sizeof kImageB - 1, 2.0f));
  zimageitem* again = makeimage(num += 100, kImageA, sizeof kImageA - 1, 3.0f);
  again->fourcorner = 1;
  for (int k = 0; k < 4; ++k) again->corners[k] = {float(k), float(k + 1)};
  again->extflag = 1;
  again->extreals[0] = 0.5f;
  again->extreals[1] = 0.25f;
  // The full external reference, e2 to e5 beside the two reals.
  const float ext3d[4] = {1.5f, 2.5f, 3.5f, 4.5f};
  std::memcpy(again->ext3d, ext3d, sizeof ext3d);
  makelongstr("EXT.PNG", 7, &again->name);
  put(doc, all, again);
  // A reference whose e3, e5 repeat e0, e1 and whose e2, e4 are 0 travels
  // in the two reals alone.
  zimageitem* plainref = makeimage(num += 100, kImageB, sizeof kImageB - 1, 4.0f);
  plainref->extflag = 2;
  plainref->extreals[0] = 0.75f;
  plainref->extreals[1] = 0.125f;
  plainref->ext3d[1] = 0.75f;
  plainref->ext3d[3] = 0.125f;
  put(doc, all, plainref);
  for (int type : {1, 5}) {
    zfilewinitem* f = newitem<zfilewinitem>(ITEM_FILEWIN, num += 100, 1);
    f->filetype = type;
    f->filenum = 3;
    f->sideup = 1;
    f->anchor = 2;
    f->rotation = 90;
    f->scale = 0.5f;
    f->margin = 1.5f;
    f->ivals[0] = 77;
    f->ivals[1] = type == 5 ? 0x10203 : 0;
    f->corner1 = {0, 0};
    f->corner2 = {10, 20};
    if (type == 5) makelongstr("REPORT.TXT", 10, &f->filename);
    put(doc, all, f);
  }
  // Bridged lines: two sharing one record, one with a width per bridge.
  for (int k = 0; k < 3; ++k) {
    zlineitem* l = newitem<zlineitem>(ITEM_LINE, num += 100, 1);
    l->geom = zgeomline{};
    l->geom.startx = 0.0f;
    l->geom.starty = float(k);
    l->geom.endx = 100.0f;
    l->geom.endy = float(k);
    l->geom.radius = -1.0f;
    l->geom.length = 100.0f;
    zbridgedata rec{};
    rec.kind = 3;
    rec.count = 2;
    rec.width = 3.0f;
    rec.centres[0] = 25.0f;
    rec.centres[1] = 75.0f;
    rec.nickcount = 1;
    rec.nickwidth = 0.5f;
    rec.nickcentres[0] = 50.0f;
    if (k == 2) {
      rec.varying = 1;
      rec.widths[0] = 3.0f;
      rec.widths[1] = 6.0f;
      rec.nickwidths[0] = 0.5f;
    }
    setitembridges(&rec, l);
    l->bridgekind = 3;
    put(doc, all, l);
  }
  zitemtree* deep = addsection(doc, all, "DEEP", num += 100, 300);
  addline(doc, deep, 100, 1, 0, 0, 1, 1);
}

}  // namespace

TEST(WsFile, RoundTripOfEveryItemKindImagesAndEmbeddedFiles) {
  const std::string base = tempbase("full");
  const std::string path = base + ".QRD";
  docholder a;
  buildfulldesign(a.doc);
  const std::string before = fulldump(a.doc);
  // Three files to embed, of 1, 1,500 and 3,000 bytes.
  std::vector<std::string> files;
  for (int size : {1, 1500, 3000}) {
    std::string f = base + "_emb" + std::to_string(size) + ".BIN";
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int k = 0; k < size; ++k) bytes[static_cast<size_t>(k)] = static_cast<uint8_t>(k * 7 + size);
    writeall(f, bytes);
    files.push_back(f);
  }
  std::vector<const char*> paths;
  for (const std::string& f : files) paths.push_back(f.c_str());
  setwssaveembeds(paths.data(), static_cast<int>(paths.size()));
  clearmsg();
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  // The image data area holds each image once: A, then B.
  const std::vector<uint8_t> file = readall(path);
  const std::string whole(file.begin(), file.end());
  const size_t pa = whole.find(reinterpret_cast<const char*>(kImageA));
  ASSERT_NE(pa, std::string::npos);
  EXPECT_EQ(whole.find(reinterpret_cast<const char*>(kImageA), pa + 1), std::string::npos);
  EXPECT_EQ(whole.substr(pa + sizeof kImageA - 1 + 4, sizeof kImageB - 1), "second");

  const std::string folder = base + "_out";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  docholder b;
  char text[kRestoreTextSize + 1] = {0};
  int status = 0;
  clearmsg();
  zdoc_tag* prev = getcurdoc();
  setcurdoc(b.doc);
  restorefile(b.doc, path.c_str(), 0, kRestoreInto, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, text, &status,
              folder.c_str());
  setcurdoc(prev);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(fulldump(b.doc), before);
  for (const std::string& f : files) {
    const std::string leaf = f.substr(f.find_last_of('/') + 1);
    EXPECT_EQ(readall(folder + "/" + leaf), readall(f)) << leaf;
    ::unlink((folder + "/" + leaf).c_str());
    ::unlink(f.c_str());
  }
  ::rmdir(folder.c_str());
  ::unlink(path.c_str());
}

TEST(WsFile, RestoreAfterSavingOverAFileReadBeforeSeesTheNewFile) {
  const std::string path = tempbase("again") + ".QRD";
  std::string dumps[2];
  for (int round = 0; round < 2; ++round) {
    docholder a;
    zitemtree* root = makeroot(a.doc);
    addline(a.doc, root, 100, 1, 0.0f, 0.0f, 1.0f + round, 1.0f);
    if (round == 1) addline(a.doc, root, 200, 1, 5.0f, 5.0f, 6.0f, 6.0f);
    dumps[round] = dump(a.doc);
    clearmsg();
    ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
    docholder b;
    ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
    EXPECT_EQ(dump(b.doc), dumps[round]) << "round " << round;
    clearmsg();
  }
  ::unlink(path.c_str());
}

zimageitem* firstimage(const zitemtree* n) {
  if (n == nullptr) return nullptr;
  if (n->header == nullptr && n->kind == TREE_LEAF)
    return n->item != nullptr && n->item->type == ITEM_IMAGE ? asimage(n->item) : nullptr;
  zimageitem* found = firstimage(n->left);
  return found != nullptr ? found : firstimage(n->right);
}

TEST(WsFile, PaletteImagesKeepRowsAndPaletteInBothForms) {
  // Revision 2 writes the rows packed with the palette after them; the
  // current form writes compressed bytes that carry the palette.
  for (int revision : {2, 0}) {
    const std::string path = tempbase("palette") + ".QRD";
    docholder a;
    zitemtree* root = makeroot(a.doc);
    zimageitem* im = newimage(300, 4, 8 | (6 << 8), 100, 2);
    im->itemnum = 100;
    im->palette = inewimagepal_impl(3);
    for (int k = 0; k < 9; ++k) im->palette->entries[k] = static_cast<uint16_t>(0x1100 * (k + 1));
    for (int i = 0; i < 1200; ++i) im->pixels[i] = static_cast<uint8_t>(i < 300 ? 1 : i % 3);
    newimageentry(im);  // the store frees its palette
    put(a.doc, root, im);
    clearmsg();
    ASSERT_EQ(savedesignfile(a.doc, path.c_str(), revision), 1) << std::string(gwork->messagecode, 6);
    docholder b;
    ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
    zimageitem* back = firstimage(b.doc->rootsection);
    ASSERT_NE(back, nullptr) << revision;
    decodeimagedata(back);
    ASSERT_NE(back->pixels, nullptr) << revision;
    EXPECT_EQ(std::memcmp(back->pixels, im->pixels, 1200), 0) << revision;
    ASSERT_NE(back->palette, nullptr) << revision;
    ASSERT_EQ(back->palette->count, 3) << revision;
    EXPECT_EQ(back->palette->entries[8] >> 8, 0x99) << revision;
    ::unlink(path.c_str());
    clearmsg();
  }
  {
    // A palette picture that has lost its palette goes out with a count of
    // 0 in the old form and must still read back.
    const std::string path = tempbase("nopalette") + ".QRD";
    docholder a;
    zitemtree* root = makeroot(a.doc);
    zimageitem* im = newimage(30, 2, 8 | (6 << 8), 100, 2);
    im->itemnum = 100;
    for (int i = 0; i < 60; ++i) im->pixels[i] = static_cast<uint8_t>(i % 5);
    newimageentry(im);
    put(a.doc, root, im);
    clearmsg();
    ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 2), 1) << std::string(gwork->messagecode, 6);
    docholder b;
    ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
    zimageitem* back = firstimage(b.doc->rootsection);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->palette, nullptr);
    decodeimagedata(back);
    ASSERT_NE(back->pixels, nullptr);
    EXPECT_EQ(std::memcmp(back->pixels, im->pixels, 60), 0);
    ::unlink(path.c_str());
    clearmsg();
  }
  // RGB rows of polarity 0 in the old form come back complemented with
  // polarity 2: they show the same colours.
  const std::string path = tempbase("rgbold") + ".QRD";
  docholder a;
  zimageitem* im = newimage(5, 2, 24, 100, 0);
  im->itemnum = 100;
  for (int i = 0; i < 30; ++i) im->pixels[i] = static_cast<uint8_t>(i * 8);
  newimageentry(im);
  put(a.doc, makeroot(a.doc), im);
  clearmsg();
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 2), 1) << std::string(gwork->messagecode, 6);
  docholder b;
  ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
  zimageitem* back = firstimage(b.doc->rootsection);
  ASSERT_NE(back, nullptr);
  decodeimagedata(back);
  ASSERT_NE(back->pixels, nullptr);
  uint8_t want[3], got[3];
  ASSERT_TRUE(getimagepixel(im, 1, 4, want));
  ASSERT_TRUE(getimagepixel(back, 1, 4, got));
  EXPECT_EQ(std::memcmp(want, got, 3), 0);
  ::unlink(path.c_str());
  clearmsg();
}

// The old form writes each packed row behind a 16-bit length of at most
// 32767. A wide row that packs short still goes out; one that would pack
// longer refuses the save instead of writing a length that lies.
TEST(WsFile, OldFormImageRowsMustFitTheirLengthWord) {
  const struct {
    bool worst;
    int saved;
  } cases[] = {{false, 1}, {true, 0}};
  for (const auto& c : cases) {
    const std::string path = tempbase(c.worst ? "widebad" : "wideok") + ".QRD";
    docholder a;
    zimageitem* im = newimage(30000, 2, 8, 100, 2);
    ASSERT_NE(im, nullptr);
    im->itemnum = 100;
    for (int i = 0; i < 60000; ++i)
      im->pixels[i] = static_cast<uint8_t>(!c.worst ? 4 : (i % 3 == 0 ? 1 + i % 5 : 9));
    newimageentry(im);
    put(a.doc, makeroot(a.doc), im);
    clearmsg();
    EXPECT_EQ(savedesignfile(a.doc, path.c_str(), 2), c.saved) << c.worst;
    if (c.saved == 0) {
      EXPECT_EQ(std::string(gwork->messagecode, 6), "UIFWRT");
      EXPECT_NE(::access(path.c_str(), F_OK), 0);
    } else {
      docholder b;
      ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
      zimageitem* back = firstimage(b.doc->rootsection);
      ASSERT_NE(back, nullptr);
      decodeimagedata(back);
      ASSERT_NE(back->pixels, nullptr);
      EXPECT_EQ(std::memcmp(back->pixels, im->pixels, 60000), 0);
    }
    ::unlink(path.c_str());
    clearmsg();
  }
}

TEST(WsFile, ImageWhoseDataCannotBeReadFailsTheRestore) {
  const std::string path = tempbase("badimage") + ".QRD";
  docholder a;
  zitemtree* root = makeroot(a.doc);
  put(a.doc, root, makeimage(100, kImageA, sizeof kImageA - 1, 1.0f));
  clearmsg();
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  std::vector<uint8_t> f = readall(path);
  // The 218 header ends in the compression kind and the data length.
  const uint8_t tail[] = {2, 0, 0, 0, static_cast<uint8_t>(sizeof kImageA - 1)};
  auto at = std::search(f.begin(), f.end(), std::begin(tail), std::end(tail));
  ASSERT_NE(at, f.end());
  at[1] = 0x10;  // far past the image area
  writeall(path, f);
  docholder b;
  makeroot(b.doc);
  const std::string before = fulldump(b.doc);
  EXPECT_EQ(restoredesignfile(b.doc, path.c_str()), 0);
  EXPECT_TRUE(msgis("UIFWSP")) << std::string(gwork->messagecode, 6);
  clearmsg();
  EXPECT_EQ(fulldump(b.doc), before);
  ::unlink(path.c_str());
}

namespace {

// The tree as built, inner nodes included: kinds, number ranges and extents.
void shapedump(const zitemtree* n, std::ostringstream& o, int depth) {
  if (n == nullptr) return;
  o << std::string(static_cast<size_t>(depth), ' ') << n->kind << " " << n->firstnum << "-" << n->lastnum << " "
    << int(n->hasconstr) << " " << bits(n->extent.xmin) << bits(n->extent.xmax) << bits(n->extent.ymin)
    << bits(n->extent.ymax) << (n->header != nullptr ? " H" : "") << "\n";
  if (n->kind == TREE_LEAF) return;
  shapedump(n->left, o, depth + 1);
  shapedump(n->right, o, depth + 1);
}

struct readresult {
  int ok;
  std::string code;
  std::string items;
  std::string shape;
  bool operator==(const readresult&) const = default;
};

readresult restoreby(const std::string& path, bool direct) {
  gwsdirectrecords = direct;
  docholder d;
  makeroot(d.doc);
  readresult r;
  r.ok = restoredesignfile(d.doc, path.c_str());
  r.code = std::string(gwork->messagecode, 6) + std::string(gwork->pendingcode, 6);
  gwsdirectrecords = true;
  r.items = fulldump(d.doc);
  std::ostringstream o;
  shapedump(d.doc->rootsection, o, 0);
  r.shape = o.str();
  clearmsg();
  gwork->pendingcode[0] = ' ';
  return r;
}

}  // namespace

// Lines, arcs and their attribute records are read straight from the blocks;
// the general decoder must give the same design, tree and codes, also for
// files cut short or damaged anywhere in the item records.
// Enough lines for a hundred blocks, so that records end exactly at block
// ends and blocks end in padding; numbers step by 3 and by 100 (and, with
// back, stand still or go back now and then), rule types pass 255, bridge
// sets and pointages change, arcs in between.
void addmanylines(zdoc_tag* doc, zitemtree* many, bool back) {
  int num = 0;
  for (int k = 0; k < 5000; ++k) {
    num += k % 50 == 0 ? 100 : back && k % 37 == 5 ? -2 * (k % 2) : 3;
    zlineitem* l = newitem<zlineitem>(ITEM_LINE, num, k % 11 == 0 ? 300 + k % 3 : 1 + k % 4);
    l->pointage = static_cast<int16_t>(k % 5);
    l->bridgeset = static_cast<uint8_t>(k % 13 == 0 ? 3 : 0);
    zgeomline& g = l->geom;
    g.startx = static_cast<float>(k % 97) * 0.5f;
    g.starty = static_cast<float>(k) * 0.25f;
    if (k % 9 == 4) {
      g.centrex = g.startx + 1.0f;
      g.centrey = g.starty;
      g.sweep = k % 2 == 0 ? 0.75f : -1.25f;
      g.radius = 1.0f;
      const double a0 = std::atan2(double(g.starty) - g.centrey, double(g.startx) - g.centrex) + g.sweep;
      g.endx = static_cast<float>(g.centrex + std::cos(a0));
      g.endy = static_cast<float>(g.centrey + std::sin(a0));
      g.length = static_cast<float>(std::fabs(double(g.sweep)));
    } else {
      g.endx = g.startx + 0.5f;
      g.endy = k % 3 == 0 ? g.starty : g.starty + 0.125f;
      g.radius = -1.0f;
      const double dx = double(g.endx) - g.startx, dy = double(g.endy) - g.starty;
      g.length = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    }
    put(doc, many, l);
  }
}

TEST(WsFile, DirectRecordReadingMatchesTheGeneralReader) {
  const std::string path = tempbase("direct") + ".QRD";
  docholder a;
  buildfulldesign(a.doc);
  addmanylines(a.doc, addsection(a.doc, a.doc->rootsection, "MANY", 600, 0), false);
  const std::string before = fulldump(a.doc);
  clearmsg();  // texts are measured without the text metrics here
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  const std::vector<uint8_t> good = readall(path);
  ASSERT_GT(good.size(), 90u * 1024u);

  const readresult direct = restoreby(path, true);
  const readresult general = restoreby(path, false);
  ASSERT_EQ(direct.ok, 1) << direct.code;
  EXPECT_EQ(direct.items.substr(direct.items.find("S[")), before.substr(before.find("S[")));
  EXPECT_TRUE(direct == general);

  // Cut short at many places, and damaged in the record area.
  const std::string variant = tempbase("directvariant") + ".QRD";
  std::mt19937 rng(2024);
  for (int round = 0; round < 120; ++round) {
    std::vector<uint8_t> bad = good;
    if (round < 40) {
      bad.resize(2048 + (bad.size() - 2048) * static_cast<size_t>(round) / 40 + round % 3);
    } else {
      for (int k = 0; k < 1 + round % 4; ++k) bad[2048 + rng() % (bad.size() - 2048)] = static_cast<uint8_t>(rng());
    }
    writeall(variant, bad);
    const readresult d = restoreby(variant, true);
    const readresult g = restoreby(variant, false);
    EXPECT_EQ(d.ok, g.ok) << "round " << round;
    EXPECT_EQ(d.code, g.code) << "round " << round;
    EXPECT_TRUE(d.items == g.items && d.shape == g.shape) << "round " << round;
  }
  ::unlink(variant.c_str());
  ::unlink(path.c_str());
}

// A restore fills line records without clearing them first: records
// released with every field set to something else read back exactly as
// the saved lines, whatever reader makes them.
TEST(WsFile, LinesRestoredIntoReleasedRecordsKeepNothingOfThem) {
  const std::string path = tempbase("stale") + ".QRD";
  docholder a;
  buildfulldesign(a.doc);
  addmanylines(a.doc, addsection(a.doc, a.doc->rootsection, "MANY", 600, 0), false);
  const std::string before = fulldump(a.doc);
  clearmsg();
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  for (const bool direct : {true, false}) {
    std::vector<zitem*> junk(20000);
    for (zitem*& j : junk) {
      allocitem(&j, ITEM_LINE);
      zlineitem* l = asline(j);
      std::memset(static_cast<void*>(&l->pointage), 0x5A,
                  reinterpret_cast<const char*>(&l->bridge) - reinterpret_cast<const char*>(&l->pointage));
    }
    for (zitem*& j : junk) ideleteitem_impl(&j);
    gwsdirectrecords = direct;
    docholder b;
    makeroot(b.doc);
    const int ok = restoredesignfile(b.doc, path.c_str());
    gwsdirectrecords = true;
    ASSERT_EQ(ok, 1) << std::string(gwork->messagecode, 6);
    const std::string after = fulldump(b.doc);
    EXPECT_EQ(after.substr(after.find("S[")), before.substr(before.find("S["))) << direct;
    // What the dump leaves out of a straight line: its unused arc fields.
    int straight = 0;
    int unclear = 0;
    std::vector<const zitemtree*> work{b.doc->rootsection};
    while (!work.empty()) {
      const zitemtree* n = work.back();
      work.pop_back();
      if (n == nullptr) continue;
      if (n->kind != TREE_LEAF) {
        work.push_back(n->left);
        work.push_back(n->right);
      } else if (n->item->type == ITEM_LINE && asline(n->item)->geom.radius < 0.0f) {
        const zgeomline& g = asline(n->item)->geom;
        if (g.centrex != 0.0f || g.centrey != 0.0f || g.sweep != 0.0f) ++unclear;
        ++straight;
      }
    }
    EXPECT_GT(straight, 4000);
    EXPECT_EQ(unclear, 0) << direct;
    clearmsg();
  }
  ::unlink(path.c_str());
}

// Lines without bridges are written in one piece: byte for byte what
// writing their records one by one gives, in every form a save writes,
// beside lines with bridges and every other kind of item.
TEST(WsFile, LinesWrittenInOnePieceMatchRecordByRecord) {
  const std::string path = tempbase("plain") + ".QRD";
  docholder a;
  buildfulldesign(a.doc);
  addmanylines(a.doc, addsection(a.doc, a.doc->rootsection, "MANY", 600, 0), true);
  for (const int revision : {0, 3, 4}) {
    std::vector<uint8_t> files[2];
    for (const uint8_t on : {0, 1}) {
      setplainlines(on);
      clearmsg();
      const int ok = savedesignfile(a.doc, path.c_str(), revision);
      setplainlines(1);
      ASSERT_EQ(ok, 1) << revision << " " << std::string(gwork->messagecode, 6);
      files[on] = readall(path);
    }
    ASSERT_GT(files[0].size(), 90u * 1024u);
    EXPECT_TRUE(files[0] == files[1]) << "revision " << revision;
  }
  ::unlink(path.c_str());
}

// The restore fuzz target starts from small saved designs kept beside it:
// the round trip's design with every item kind, bridge tables, images,
// embedded files and variables, and the smaller one of lines, texts,
// sections and variables. QB_WRITE_FUZZ_SEEDS=1 writes them anew from the
// designs above; either way each one kept there must restore.
TEST(WsFile, FuzzSeedsRestore) {
  const std::string dir = std::string(QB_SOURCE_DIR) + "/tests/fuzz/corpus/restore_fuzz";
  if (std::getenv("QB_WRITE_FUZZ_SEEDS") != nullptr) {
    ::mkdir((std::string(QB_SOURCE_DIR) + "/tests/fuzz/corpus").c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
    const std::string emb = tempbase("seed") + "_E.BIN";
    writeall(emb, {'e', 'm', 'b', 'e', 'd', 'd', 'e', 'd'});
    {
      docholder a;
      buildfulldesign(a.doc);
      const char* files[] = {emb.c_str()};
      setwssaveembeds(files, 1);
      clearmsg();
      ASSERT_EQ(savedesignfile(a.doc, (dir + "/full.QRD").c_str(), 0), 1) << std::string(gwork->messagecode, 6);
    }
    {
      docholder a;
      builddesign(a.doc);
      clearmsg();
      ASSERT_EQ(savedesignfile(a.doc, (dir + "/small.QRD").c_str(), 0), 1) << std::string(gwork->messagecode, 6);
    }
    ::unlink(emb.c_str());
  }
  for (const char* name : {"full.QRD", "small.QRD"}) {
    const std::string path = dir + "/" + name;
    ASSERT_FALSE(readall(path).empty()) << path;
    docholder d;
    EXPECT_EQ(restoredesignfile(d.doc, path.c_str()), 1) << name << " " << std::string(gwork->messagecode, 6);
    EXPECT_NE(d.doc->rootsection, nullptr) << name;
    clearmsg();
    gwork->pendingcode[0] = ' ';
  }
}

// A damaged bridge table whose record is mended to one holding nothing
// leaves no entry to share; a line naming it restores without bridges
// instead of following the empty entry.
TEST(WsFile, ALineNamingAnEmptiedBridgeEntryHasNoBridges) {
  const std::string path = std::string(QB_SOURCE_DIR) + "/tests/fuzz/corpus/restore_fuzz/bridge_entry_holding_nothing.QRD";
  ASSERT_FALSE(readall(path).empty()) << path;
  docholder d;
  restoredesignfile(d.doc, path.c_str());
  clearmsg();
  gwork->pendingcode[0] = ' ';
  if (d.doc->rootsection == nullptr) return;
  int lines = 0;
  auto walk = [&](auto& self, const zitemtree* n) -> void {
    if (n == nullptr) return;
    if (n->header == nullptr && n->kind == TREE_LEAF) {
      if (n->item->type != ITEM_LINE) return;
      ++lines;
      const zlineitem* l = asline(n->item);
      if (l->bridge == nullptr) return;
      EXPECT_GT(l->bridge->refcount, 0);
      EXPECT_EQ(l->bridgekind, l->bridge->kind);
      return;
    }
    self(self, n->left);
    self(self, n->right);
  };
  walk(walk, d.doc->rootsection);
  EXPECT_GT(lines, 0);
}

namespace {

// The top of the tree restored from a section path: the section's own item
// heads it, then exactly what the section holds.
// A stripping board in the layout the restore repairs: the repair is
// recorded while the file is still read into a scratch block, and the
// snapshot holds an included design. The restored document's undo records
// name the document itself, so freeing it (or undoing) never reaches the
// scratch block freed after the handover.
TEST(WsFile, RepairsRecordedWhileReadingBelongToTheRestoredDocument) {
  const std::string path = tempbase("repair") + ".QRD";
  {
    docholder a;
    zitemtree* root = makeroot(a.doc);
    zitemtree* fs = addsection(a.doc, root, "FSTRIP", 500, 0);
    zitemtree* fixed = addsection(a.doc, addsection(a.doc, addsection(a.doc, fs, "STRIPOUT", 100, 0), "DIE", 100, 0),
                                  "FIXED", 300, 0);
    zitemtree* s = addsection(a.doc, fixed, "S", 100, 0);
    addline(a.doc, s, 100, 175, 0, 0, 200, 0);
    zitem* inc = newsectionitem();
    zsectionitem* sec = assection(inc);
    std::memset(sec->name, ' ', 10);
    std::memcpy(sec->name, "U1", 2);
    sec->itemnum = 200;
    sec->include = 1;
    std::memset(sec->u.filename, 0, sizeof sec->u.filename);
    std::snprintf(sec->u.filename, sizeof sec->u.filename, "%s", "PLACED.QRD");
    sec->placement = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    additemnode(a.doc, inc, s, nullptr);
    addsection(a.doc, fs, "STRIPIN", 200, 0);
    ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  }
  auto b = std::make_unique<docholder>();
  const int restored = restoredesignfile(b->doc, path.c_str());
  // The included design is not beside the file: its warning waits for the
  // end of a command, and no command settles it here.
  std::memset(gwork->pendingcode, ' ', sizeof gwork->pendingcode);
  ASSERT_EQ(restored, 1) << std::string(gwork->messagecode, 6);
  int snaps = 0;
  for (const zundostep* step = b->doc->undo.undolist; step != nullptr; step = step->next)
    for (const zundocmd* rec = step->commands; rec != nullptr; rec = rec->next)
      for (const zundosnap* list : {rec->before, rec->after})
        for (const zundosnap* snap = list; snap != nullptr; snap = snap->next, ++snaps)
          EXPECT_EQ(snap->family, b->doc);
  EXPECT_GT(snaps, 0) << "the repair recorded nothing";
  b.reset();
  clearmsg();
  ::unlink(path.c_str());
}

TEST(WsFile, RestoreOfOneSectionByPathGivesThatSectionAlone) {
  const std::string path = tempbase("onesec") + ".QRD";
  docholder a;
  zitemtree* root = makeroot(a.doc);
  addline(a.doc, root, 100, 1, 0.0f, 0.0f, 1.0f, 1.0f);
  zitemtree* c65 = addsection(a.doc, root, "C65", 200, 0);
  addline(a.doc, c65, 100, 1, 10.0f, 0.0f, 10.0f, 5.0f);
  addline(a.doc, c65, 200, 1, 10.0f, 5.0f, 15.0f, 5.0f);
  zitemtree* inner = addsection(a.doc, c65, "IN", 300, 0);
  addline(a.doc, inner, 100, 1, 2.0f, 2.0f, 3.0f, 3.0f);
  zitemtree* after = addsection(a.doc, root, "C66", 300, 0);
  addline(a.doc, after, 100, 1, 7.0f, 7.0f, 8.0f, 8.0f);
  updateancestors(c65);
  updateancestors(after);
  clearmsg();
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  const struct {
    const char* secpath;
    int lines;
  } cases[] = {{":C65", 3}, {":C65:IN", 1}, {":C66", 1}};
  for (const auto& c : cases) {
    docholder b;
    char text[kRestoreTextSize + 1] = {0};
    int status = 0, oldformat = 0;
    clearmsg();
    restorefile(b.doc, path.c_str(), 0, kRestoreInto, c.secpath, nullptr, &oldformat, nullptr, 0, 0, 0, text,
                &status, nullptr);
    ASSERT_TRUE(msgok()) << c.secpath << " " << std::string(gwork->messagecode, 6);
    ASSERT_NE(b.doc->rootsection, nullptr);
    const std::string d = dump(b.doc);
    int lines = 0;
    for (size_t at = d.find("I1 "); at != std::string::npos; at = d.find("I1 ", at + 1)) ++lines;
    EXPECT_EQ(lines, c.lines) << c.secpath << "\n" << d;
    const std::string head(c.secpath + std::string(c.secpath).find_last_of(':') + 1);
    EXPECT_EQ(std::string(b.doc->rootsection->header->name, head.size()), head) << c.secpath;
  }
  ::unlink(path.c_str());
}

}  // namespace

// A file of one of the earliest format levels stored its texts in the old
// font encoding: the text items and the text variables read back mapped,
// while a current file reads back byte for byte.
TEST(WsFile, TextsOfTheEarliestLevelsAreReadFromTheOldEncoding) {
  const std::string stored = "A\xC0" "B\xE9";
  char mapped[8];
  const int n = iMapFontEncoding_impl(stored.data(), static_cast<int>(stored.size()), mapped);
  ASSERT_NE(std::string(mapped, static_cast<size_t>(n)), stored);

  std::string path = tempbase("oldencoding") + ".QRD";
  docholder a;
  zitemtree* root = makeroot(a.doc);
  addtext(a.doc, root, 100, stored);
  settext(a.doc, "NAME$", stored);
  ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);

  auto readback = [&](std::string* item, std::string* var) {
    docholder b;
    ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
    zitemtree* node = nullptr;
    finditembynum(b.doc->rootsection, 100, &node);
    ASSERT_TRUE(node != nullptr && node->item != nullptr && node->item->type == ITEM_TEXT);
    char buf[64];
    const int len = copylongtext(astext(node->item)->text, buf, 63);
    item->assign(buf, static_cast<size_t>(len));
    char text[64] = {0};
    ASSERT_EQ(gettextvarbyname(b.doc, "NAME$", text, 63), 1);
    var->assign(text);
    clearmsg();
  };
  std::string item, var;
  readback(&item, &var);
  EXPECT_EQ(item, stored);
  EXPECT_EQ(var, stored);

  // The same file marked as written at level 1003.
  std::vector<char> bytes;
  {
    std::ifstream f(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 14u);
  bytes[12] = static_cast<char>(1003 >> 8);
  bytes[13] = static_cast<char>(1003 & 0xFF);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  readback(&item, &var);
  EXPECT_EQ(item, std::string(mapped, static_cast<size_t>(n)));
  EXPECT_EQ(var, std::string(mapped, static_cast<size_t>(n)));
  ::unlink(path.c_str());
}

// Versions before die saws were known get the die-saw section without its
// contents; the current format keeps them.
TEST(WsFile, DieSawSectionsGoOutEmptyForOlderVersions) {
  for (const int revision : {0, 2}) {
    SCOPED_TRACE(revision);
    std::string path = tempbase("diesaw") + ".QRD";
    docholder a;
    zitemtree* root = makeroot(a.doc);
    zitemtree* saw = addsection(a.doc, root, "DIESAW", 100, 954);
    addline(a.doc, saw, 100, 1, 0, 0, 10, 0);
    addline(a.doc, root, 200, 1, 0, 5, 10, 5);
    ASSERT_EQ(savedesignfile(a.doc, path.c_str(), revision), 1) << std::string(gwork->messagecode, 6);
    docholder b;
    ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
    zitemtree* back = nullptr;
    finditembynum(b.doc->rootsection, 100, &back);
    ASSERT_TRUE(back != nullptr && back->header != nullptr);
    EXPECT_EQ(back->header->classcode, 954);
    zitemtree* line = nullptr;
    finditembynum(back, 100, &line);
    EXPECT_EQ(line != nullptr, revision == 0);
    zitemtree* other = nullptr;
    finditembynum(b.doc->rootsection, 200, &other);
    EXPECT_NE(other, nullptr);
    clearmsg();
    ::unlink(path.c_str());
  }
}

// A text's box is not stored: the restore measures it again, so its lines
// are laid out from the block's real height (a box of no height would put
// its first line a line below the anchor).
TEST(WsFile, RestoredTextsAreMeasuredAgain) {
  const std::string path = tempbase("textbox") + ".QRD";
  {
    docholder a;
    zitemtree* root = makeroot(a.doc);
    addtext(a.doc, root, 100, "AB");
    addtext(a.doc, root, 200, "AB{NL}CD");
    ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  }
  docholder b;
  ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
  const struct {
    int num;
    float height;
  } texts[] = {{100, 0.0f}, {200, 3.2f * 2.5f}};
  float oneline = 0.0f;
  for (const auto& t : texts) {
    zitemtree* node = nullptr;
    finditembynum(b.doc->rootsection, t.num, &node);
    ASSERT_TRUE(node != nullptr && node->item != nullptr && node->item->type == ITEM_TEXT) << t.num;
    const ztextitem* text = astext(node->item);
    EXPECT_GT(text->cell.width, 0.0f) << t.num;
    EXPECT_GT(text->cell.height, 2.5f) << t.num;
    if (t.height > 0.0f) EXPECT_NEAR(text->cell.height, t.height, 0.01f) << t.num;
    else oneline = text->cell.height;
  }
  EXPECT_LT(oneline, 3.2f * 2.5f);
  std::remove(path.c_str());
}

// A design of a release whose centred perforations rounded their lands
// otherwise names the perforation whose line may now cut differently.
TEST(WsFile, OlderReleaseNamesAPerforationWhoseLandRoundsOtherwise) {
  const std::string path = tempbase("oldland") + ".QRD";
  {
    docholder a;
    zitemtree* root = makeroot(a.doc);
    // Land 0.5 against the 0.498 end piece a 9.996 line leaves.
    addline(a.doc, root, 100, 41, 0.0f, 0.0f, 9.996f, 0.0f);
    setreal(a.doc, "TYPES.", 0.0f);
    setreal(a.doc, "TYPES.NTYPE", 1.0f);
    setreal(a.doc, "TYPES.TP1.", 0.0f);
    const struct {
      const char* name;
      float value;
    } members[] = {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0.5f}, {"LANEND", 0}};
    for (const auto& m : members) setreal(a.doc, (std::string("TYPES.TP1.") + m.name).c_str(), m.value);
    settext(a.doc, "TYPES.TP1.NAME$", "Perf 2");
    ASSERT_EQ(savedesignfile(a.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  }
  const std::vector<uint8_t> saved = readall(path);
  ASSERT_GT(saved.size(), 12u);
  for (const int version : {10004, 10007}) {
    SCOPED_TRACE(version);
    std::vector<uint8_t> data = saved;
    data[10] = static_cast<uint8_t>(version >> 8);
    data[11] = static_cast<uint8_t>(version & 0xff);
    writeall(path, data);
    docholder d;
    char text[kRestoreTextSize + 1] = {0};
    int status = -1;
    clearmsg();
    restorefile(d.doc, path.c_str(), 0, kRestoreInto, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, text, &status,
                nullptr);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    if (version == 10004) {
      EXPECT_EQ(status, 9);
      EXPECT_STREQ(text, "Perf 2");
    } else {
      EXPECT_EQ(status, 0);
    }
    clearmsg();
  }
  std::remove(path.c_str());
}

// Tacked rule types are the form of the releases whose files carry no bridge
// table: only such a file has them turned into tack bridges. A file with
// bridge tables keeps such a rule type and its lines as they were written.
TEST(WsFile, TackedRuleTypesBecomeBridgesOnlyInFilesWithoutBridgeTables) {
  struct {
    int revision;
    bool converted;
  } cases[] = {{0, false}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revision);
    const std::string path = tempbase("tacked") + std::to_string(c.revision) + ".QRD";
    docholder a;
    zitemtree* root = makeroot(a.doc);
    addline(a.doc, root, 100, 41, 0.0f, 0.0f, 50.0f, 0.0f);
    clearmsg();
    definevarbyname(a.doc, "TYPES.");
    definevarbyname(a.doc, "TYPES.TP1.");
    setreal(a.doc, "TYPES.NTYPE", 1.0f);
    for (auto [m, v] : {std::pair<const char*, float>{"TCODE", 41}, {"GENTP", 1}, {"WIDTH", 1}, {"TACKBR", 3},
                        {"TACKL", 1}, {"TACKR", 1}})
      setreal(a.doc, (std::string("TYPES.TP1.") + m).c_str(), v);
    settext(a.doc, "TYPES.TP1.NAME$", "Tacked");
    ASSERT_EQ(savedesignfile(a.doc, path.c_str(), c.revision), 1) << std::string(gwork->messagecode, 6);

    docholder b;
    ASSERT_EQ(restoredesignfile(b.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
    const zitemtree* leaf = b.doc->rootsection;
    while (leaf != nullptr && leaf->kind != TREE_LEAF) leaf = leaf->left != nullptr ? leaf->left : leaf->right;
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(leaf->item->type, ITEM_LINE);
    const zlineitem* line = asline(const_cast<zitem*>(leaf->item));
    EXPECT_EQ(line->typecode, c.converted ? 1 : 41);
    EXPECT_EQ(line->bridge != nullptr, c.converted);
    EXPECT_EQ(varexists(b.doc, "TYPES.TP1.TACKBR"), !c.converted);
    clearmsg();
    ::unlink(path.c_str());
  }
}
