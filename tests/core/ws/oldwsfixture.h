// Designs built item by item for the old-format workspace tests, a dump of
// what the format holds, and the sample design shipped in examples/.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/oldwsfile.h"
#include "core/ws/oldwsread.h"
#include "core/ws/oldwswrite.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "korvid/settings.h"

// Builds small designs directly in a document tree, turns a document into text so that two can be
// compared, and lets a byte vector stand in for a disk file. An olddoc owns its document, and its
// helpers add to the section node passed in, so a section has to be made before its contents. The
// memory callbacks share the one file gmem points to, which must be set before any transfer.
// OldWsTest wraps saving and reading, and both report through the pending message code, which is
// cleared before and after.
struct olddoc {
  zdoc_tag* doc;
  olddoc() {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    zitem* s = newsectionitem();
    doc->rootsection = makeitemnode(doc, &s);
    doc->loaded = 1;
  }
  ~olddoc() {
    // The current-document pointer is global, so it is reset before the memory goes; otherwise it
    // would point at a freed document in the next test.
    if (getcurdoc() == doc) setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
  }
  olddoc(const olddoc&) = delete;
  olddoc& operator=(const olddoc&) = delete;
  zitemtree* root() const { return doc->rootsection; }

  zitemtree* section(zitemtree* parent, const char* name, int num) {
    zitem* s = newsectionitem();
    // The name field takes at most 10 characters and gets no terminating null, so readers must use
    // a fixed width, as olddumpnode does. Longer names are cut.
    std::memcpy(assection(s)->name, name, std::min<size_t>(10, std::strlen(name)));
    assection(s)->itemnum = static_cast<uint16_t>(num);
    zitemtree* node = nullptr;
    additemnode(doc, s, parent, &node);
    if (node != nullptr && node->header != nullptr) node->header->parentnode = parent;
    return node;
  }
  zitemtree* include(zitemtree* parent, const char* name, int num, const char* file, float tx, float ty) {
    zitem* s = newsectionitem();
    zsectionitem* si = assection(s);
    std::memcpy(si->name, name, std::min<size_t>(10, std::strlen(name)));
    si->itemnum = static_cast<uint16_t>(num);
    si->include = 1;
    // The file name lies in the union u, so the bytes a new section has there are cleared before
    // it is used as a name.
    std::memset(si->u.filename, 0, sizeof si->u.filename);
    std::snprintf(si->u.filename, sizeof si->u.filename, "%s", file);
    // The two offsets come first, then the 2x2 matrix, here the identity: tx 30, ty 40 moves the
    // included design without turning or scaling it.
    si->placement = ztransform_tag{tx, ty, 1.0f, 0.0f, 0.0f, 1.0f};
    zitemtree* node = nullptr;
    additemnode(doc, s, parent, &node);
    return node;
  }
  zlineitem* line(zitemtree* sec, int num, float x0, float y0, float x1, float y1) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_LINE);
    zlineitem* l = asline(it);
    l->itemnum = static_cast<uint16_t>(num);
    l->typecode = 1;
    l->pointage = 2;
    // Radius -1 marks a straight line; the dump takes a radius of 0 or more as an arc. Centre and
    // sweep stay 0, and the length is stored, not derived later, so it must agree with the end
    // points.
    l->geom = zgeomline{std::hypot(x1 - x0, y1 - y0), -1.0f, x0, y0, x1, y1, 0.0f, 0.0f, 0.0f};
    additemnode(doc, it, sec, nullptr);
    return l;
  }
  // An arc about a centre from a start point through a signed sweep.
  void arc(zitemtree* sec, int num, float cx, float cy, float sx, float sy, float sweep) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_LINE);
    zlineitem* l = asline(it);
    l->itemnum = static_cast<uint16_t>(num);
    l->typecode = 2;
    l->pointage = 2;
    // Radius and end point are worked out in double and narrowed once. In the sample, centre
    // (50,50), start (100,50) and sweep pi give radius 50 and start angle 0, so the arc ends at
    // about (0,50) with length 157.08. The sweep is in radians, and its sign gives the direction
    // while the length uses its absolute value.
    const double r = std::hypot(double(sx) - cx, double(sy) - cy);
    const double a = std::atan2(double(sy) - cy, double(sx) - cx) + sweep;
    l->geom = zgeomline{static_cast<float>(r * std::fabs(sweep)), static_cast<float>(r), sx, sy,
                        static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a)), cx, cy,
                        sweep};
    additemnode(doc, it, sec, nullptr);
  }
  void text(zitemtree* sec, int num, float x, float y, const std::string& chars) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_TEXT);
    ztextitem* t = astext(it);
    t->itemnum = static_cast<uint16_t>(num);
    t->typecode = 1;
    t->justify = 6;
    t->cell = ztextcell{2.5f, 0.0f, 0.0f, x, y, 0.0f, 0.0f};
    t->widthscale = 1.0f;
    makelongstr(chars.data(), static_cast<int>(chars.size()), &t->text);
    additemnode(doc, it, sec, nullptr);
  }
  void plain(zitemtree* sec, int type, int num) {
    zitem* it = nullptr;
    allocitem(&it, type);
    ashdr(it)->itemnum = static_cast<uint16_t>(num);
    // An image also carries a transform; it gets the identity here, while the other types keep
    // what allocitem gave them.
    if (type == ITEM_IMAGE) asimage(it)->trans = identitytrans;
    additemnode(doc, it, sec, nullptr);
  }
  void real(const char* name, float v) {
    clearmsg();
    // A failed ASSERT leaves this helper, not the test that called it, so the test runs on without
    // the variable and the failure is still recorded.
    ASSERT_EQ(setrealvarbyname(doc, name, v), 1) << name;
  }
  void textvar(const char* name, const std::string& v) {
    clearmsg();
    ASSERT_EQ(settextvarbyname(doc, name, v.c_str()), 1) << name;
  }
};

// What the format holds of a design, in tree order: section names and
// numbers, item kinds, numbers, rule types and geometry (six digits),
// texts, then the variables. Not held, and so not dumped: section class
// codes and strokes, text expand, width scale, file number, calculation
// text and description, arrow widths and head flags, and the dimension
// values of the drawing code.
inline std::string olddumpnumber(float v) {
  char b[32];
  // Magnitudes below 5e-6 print as 0, so rounding residue and negative zero do not make two dumps
  // differ. Six digits hide float noise further up: 1234567 prints as 1.23457e+06.
  std::snprintf(b, sizeof b, "%.6g", std::fabs(v) < 5e-6f ? 0.0f : v);
  return b;
}

inline std::string olddumplong(const zlongstring* s) {
  if (s == nullptr) return "";
  // One byte more than the text length is reserved for the copy, then the string is cut to the
  // count reported back, so the spare byte does not reach the dump.
  std::string out(static_cast<size_t>(longstrlen(s)) + 1, '\0');
  int16_t n = 0;
  igettextstr_impl(s, out.data(), &n);
  out.resize(static_cast<size_t>(n));
  return out;
}

inline void olddumpnode(const zitemtree* n, std::ostringstream& o, int depth) {
  if (n == nullptr) return;
  const std::string pad(static_cast<size_t>(depth), ' ');
  if (n->header != nullptr) {
    o << pad << "S '" << std::string(n->header->name, 10) << "' " << n->firstnum << "\n";
    // An include shows its name and number but not its contents, since the old format keeps just
    // the reference. Comparing an included design takes a dump of its own document.
    if (n->kind != TREE_INCLUDE) {
      olddumpnode(n->left, o, depth + 1);
      olddumpnode(n->right, o, depth + 1);
    }
    return;
  }
  // Inner nodes without a header print nothing and keep the depth, so two trees that group the
  // same items differently but in the same order give the same dump.
  if (n->kind != TREE_LEAF) {
    olddumpnode(n->left, o, depth);
    olddumpnode(n->right, o, depth);
    return;
  }
  const zitem* it = n->item;
  const auto* h = static_cast<const zitemhdr*>(it);
  o << pad << "I" << it->type << " " << h->itemnum << " t" << h->typecode;
  auto pt = [&o](float x, float y) { o << " (" << olddumpnumber(x) << "," << olddumpnumber(y) << ")"; };
  switch (it->type) {
    case ITEM_LINE: {
      const zgeomline& g = asline(it)->geom;
      pt(g.startx, g.starty);
      pt(g.endx, g.endy);
      if (g.radius >= 0.0f) {
        pt(g.centrex, g.centrey);
        o << " r" << olddumpnumber(g.radius) << " s" << olddumpnumber(g.sweep);
      }
      o << " l" << olddumpnumber(g.length) << " p" << asline(it)->pointage;
      break;
    }
    case ITEM_TEXT: {
      const auto* t = static_cast<const ztextitem*>(it);
      pt(t->cell.anchorx, t->cell.anchory);
      o << " h" << olddumpnumber(t->cell.size) << " j" << t->justify << " '" << olddumplong(t->text) << "'";
      break;
    }
    default: break;
  }
  o << "\n";
}

inline std::string olddump(zdoc_tag* doc) {
  std::ostringstream o;
  olddumpnode(doc->rootsection, o, 0);
  for (const zvarrecord* n = doc->varlist; n != nullptr; n = n->next) {
    for (int i = 0; i < n->count; ++i) {
      // Keys are stored with the opposite sign from the one the name functions take, so the sign
      // is turned before both unpacking the name and asking its kind. Variables print in list
      // order, which means two documents match only if that order matches too.
      const int32_t key = -static_cast<int32_t>(n->keys[i]);
      char name[16] = {};
      int end = 0;
      iunpackvname_impl(key, 1, &end, name);
      o << "V " << std::string(name, static_cast<size_t>(end)) << " ";
      zvarslot* s = varslotat(doc, n->slots[i]);
      if (varnamekind(key) == VARKIND_TEXT) o << "'" << olddumplong(s->text) << "'\n";
      else o << olddumpnumber(s->real) << "\n";
    }
  }
  return o.str();
}

// A file in memory behind the front end's callbacks, with a log of the
// pages read and written.
struct memfile {
  std::vector<uint8_t> bytes;
  long at = 0;
  std::vector<int> reads;
  std::vector<int> writes;
};
inline memfile* gmem = nullptr;

inline int memread(int32_t, int32_t, char* buffer, int count) {
  gmem->reads.push_back(static_cast<int>(gmem->at / kOldPageSize) + 1);
  int n = 0;
  // Reading stops at the end of the bytes and returns the short count, 0 when the position is at
  // or past the end. The rest of the buffer is left untouched.
  for (; n < count && gmem->at + n < static_cast<long>(gmem->bytes.size()); ++n)
    buffer[n] = static_cast<char>(gmem->bytes[static_cast<size_t>(gmem->at + n)]);
  return n;
}
inline int memwrite(int32_t, int32_t, const char* bytes, int count) {
  gmem->writes.push_back(static_cast<int>(gmem->at / kOldPageSize) + 1);
  // A write beyond the end grows the file, and any gap before it is filled with zero bytes.
  if (gmem->bytes.size() < static_cast<size_t>(gmem->at + count)) gmem->bytes.resize(static_cast<size_t>(gmem->at + count));
  std::memcpy(gmem->bytes.data() + gmem->at, bytes, static_cast<size_t>(count));
  return count;
}
inline int memseek(int32_t, int32_t, int32_t position, int) {
  gmem->at = position;
  return 0;
}
inline const zfileiofns_tag kMemFns = {memread, memwrite, memseek};

// The sample design: layer L1 with two lines, an arc and a sub-section A
// holding a text; variables A and B.
inline void buildoldsample(olddoc& d) {
  zitemtree* l1 = d.section(d.root(), "L1", 100);
  d.line(l1, 100, 0.0f, 0.0f, 100.0f, 0.0f);
  d.line(l1, 200, 100.0f, 0.0f, 100.0f, 50.0f);
  d.arc(l1, 300, 50.0f, 50.0f, 100.0f, 50.0f, 3.1415927f);
  zitemtree* a = d.section(l1, "A", 400);
  d.text(a, 100, 200.0f, 200.0f, "OLD FORMAT");
  d.real("A", 0.25f);
  d.real("B", -1500.0f);
}

class OldWsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setsettingoverride("RECDEFS", QB_DATA_DIR "/recdefs.bin");
    clearmsg();
    gwork->filelevel = 0;
    // Process id and test name go into the path, so tests running in parallel do not share files.
    dir_ = ::testing::TempDir() + "oldws_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    clearmsg();
    for (const std::string& f : made_) std::remove(f.c_str());
  }
  std::string path(const char* tail) {
    // The name is noted for removal before the file exists; removing one that was not created does
    // no harm.
    made_.push_back(dir_ + tail);
    return made_.back();
  }
  // Saves the document as name at size pages; the message code it ends with.
  std::string save(olddoc& d, const std::string& name, int size) {
    std::snprintf(d.doc->docfilename, sizeof d.doc->docfilename, "%s", name.c_str());
    clearmsg();
    saveoldworkspace(d.doc, size, nullptr);
    return takecode();
  }
  // Reads the file into the document as the restore does.
  std::string read(olddoc& d, const std::string& name) {
    clearmsg();
    const int ok = restoreoldformatfile(d.doc, name.c_str(), nullptr);
    const std::string code = takecode();
    // A failure that left no message becomes "failed"; six blanks would otherwise look like a
    // clean read.
    return ok == 1 ? code : (code == "      " ? "failed" : code);
  }
  // The pending message code (six blanks for none), cleared.
  static std::string takecode() {
    // The code is copied out before clearmsg, because it lives in the shared work area.
    const std::string code = msgok() ? "      " : std::string(gwork->messagecode, 6);
    clearmsg();
    return code;
  }
  std::string dir_;
  std::vector<std::string> made_;
};
