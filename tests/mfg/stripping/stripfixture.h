// A manufacturing document with board variables and board sections built by
// name and number.
#pragma once

#include <string>
#include <vector>

#include "core/lang/varstore.h"
#include "core/mfg/looptrees.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undoexec.h"
#include "mfg/stripping/stripping.h"
#include "tests/core/model/undofixture.h"

// Gives stripping tests a document they can fill with sections, rules, variables and one-ups by
// name, on top of the undo fixture. SetUp sets the unit scale to 1 after the base class has made
// the document, so coordinates can be read as plain units. The builders work on that one document,
// and the helpers that look things up or define them clear the message state afterwards, so a
// later msgok() speaks for the code under test.
class StripTest : public UndoDesignTest {
 protected:
  void SetUp() override {
    UndoDesignTest::SetUp();
    doc.unitscale = 1.0f;
  }
  void real(const std::string& path, float v) {
    defineparents(path);
    ASSERT_EQ(setrealvarbyname(&doc, path.c_str(), v), 1) << path;
  }
  void text(const std::string& path, const std::string& v) {
    defineparents(path);
    ASSERT_EQ(settextvarbyname(&doc, path.c_str(), v.c_str()), 1) << path;
  }
  bool has(const std::string& path) {
    const bool found = varexists(&doc, path.c_str());
    clearmsg();
    return found;
  }
  float get(const std::string& path) {
    // This start value is what comes back if the lookup writes nothing, so a missing variable is
    // not mistaken for a plain zero.
    float v = -12345;
    getrealvarbyname(&doc, path.c_str(), &v);
    clearmsg();
    return v;
  }
  // The section at the path, made with its parents (numbers 100, 200, ...
  // in making order) when missing.
  zitemtree* make(const std::string& path) {
    zitemtree* node = doc.rootsection;
    size_t at = 0;
    while (at < path.size()) {
      if (path[at] == ':') ++at;
      const size_t end = path.find(':', at);
      // For ":FSTRIP:STRIPIN" the first pass takes "FSTRIP" (start 1, end 7) and leaves at on the
      // second colon; the next pass finds no further colon, takes "STRIPIN" and ends the loop.
      const std::string part = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
      zitemtree* child = nullptr;
      foreachsectionentry(node, [&](zitemtree* n) {
        if (n->header != nullptr && name(n) == part) child = n;
      });
      if (child == nullptr) child = addsection(node, part.c_str(), lastitemnum(node) + 100);
      node = child;
      at = end == std::string::npos ? path.size() : end;
    }
    return node;
  }
  void box(zitemtree* s, float x0, float y0, float x1, float y1, int16_t rule = 1) {
    // The last number is read once, before anything is added, so the sides get n + 1 to n + 4.
    // Each side starts where the one before ends, which makes a closed chain.
    int n = lastitemnum(s);
    additemnode(&doc, line(n + 1, x0, y0, x1, y0, rule), s, nullptr);
    additemnode(&doc, line(n + 2, x1, y0, x1, y1, rule), s, nullptr);
    additemnode(&doc, line(n + 3, x1, y1, x0, y1, rule), s, nullptr);
    additemnode(&doc, line(n + 4, x0, y1, x0, y0, rule), s, nullptr);
  }
  static std::vector<std::string> names(zitemtree* section) {
    std::vector<std::string> out;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->header != nullptr) out.push_back(name(n));
    });
    return out;
  }
  int steps() const {
    int n = 0;
    for (const zundostep* s = doc.undo.undolist; s != nullptr; s = s->next) ++n;
    return n;
  }
  // A one-up of ":L1" at (dx, dy): the 10 x 10 square design "SQUAREUP",
  // or a square design of another size.
  zitemtree* oneup(float dx, float dy, float size = 10) {
    if (findsubsection(doc.rootsection, "L1") == nullptr) addsection(doc.rootsection, "L1", 100);
    clearmsg();
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    // The counter belongs to the fixture object, so one-ups are numbered 10, 20, 30 and so on.
    n->firstnum = n->lastnum = static_cast<int16_t>(++oneups_ * 10);
    const ztransform_tag t{dx, dy, 1, 0, 0, 1};
    const std::string name = size == 10 ? "SQUAREUP" : "SQUARE" + std::to_string(static_cast<int>(size));
    makeincludeplacement(n, name.c_str(), &t, &doc);
    zdoc_tag* d = n->header->placement->document;
    // The outline is drawn only into a design document that has no root section yet, so a document
    // already filled does not get its square twice.
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      zitemtree* g = addsection(d->rootsection, "GEOM", 100);
      const float c[5][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}};
      for (int k = 0; k < 4; ++k) additemnode(d, line(100 + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1]), g, nullptr);
    }
    ijointree_impl(n, findsubsection(doc.rootsection, "L1"));
    clearmsg();
    return n;
  }
  static int entries(zitemtree* section) {
    int n = 0;
    foreachsectionentry(section, [&](zitemtree*) { ++n; });
    return n;
  }

 private:
  int oneups_ = 0;
  void defineparents(const std::string& path) {
    // Parents are defined from the outermost in: "FSTR.WOOD.X1" defines "FSTR." and then
    // "FSTR.WOOD.". The last part is left to the setter, and a name without a dot defines nothing.
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1))
      definevarbyname(&doc, path.substr(0, dot + 1).c_str());
    clearmsg();
  }
};
