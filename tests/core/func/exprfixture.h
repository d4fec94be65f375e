// A loaded document made current, with a section tree that tests fill
// (layers, sub-sections, lines, arcs, placed one-ups), and helpers that
// evaluate expressions through SET statements.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "../lang/loadeddoc.h"
#include "core/func/exprstate.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

class ExprDocTest : public LoadedDocTest {
 protected:
  void SetUp() override {
    LoadedDocTest::SetUp();
    gwork->expr = zexprstate{};
    std::memset(gwork->expr.lastcode, ' ', sizeof gwork->expr.lastcode);
  }
  void TearDown() override {
    dropexprlists();
    gwork->expr = zexprstate{};
    std::memset(gwork->expr.lastcode, ' ', sizeof gwork->expr.lastcode);
    LoadedDocTest::TearDown();
  }

  // The root section of doc (made on first use).
  zitemtree* root(zdoc_tag* doc = nullptr) {
    if (doc == nullptr) doc = &doc_;
    if (doc->rootsection == nullptr) {
      zitem* s = newsectionitem();
      std::memset(assection(s)->name, ' ', 10);
      zitem* slot = s;
      doc->rootsection = makeitemnode(doc, &slot);
      doc->loaded = 1;
    }
    return doc->rootsection;
  }

  // A sub-section of parent named name with that item number and class.
  zitemtree* section(zitemtree* parent, const char* name, int number, int classcode = 0,
                     float strokewidth = 0.0f, zdoc_tag* doc = nullptr) {
    if (doc == nullptr) doc = &doc_;
    zitem* s = newsectionitem();
    zsectionitem* sec = assection(s);
    std::memset(sec->name, ' ', 10);
    std::memcpy(sec->name, name, std::strlen(name));
    sec->itemnum = static_cast<uint16_t>(number);
    sec->typecode = static_cast<int16_t>(classcode);
    sec->u.sub.strokewidth = strokewidth;
    sec->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    zitemtree* node = nullptr;
    additemnode(doc, s, parent, &node);
    if (node != nullptr && node->header != nullptr) {
      node->header->parentnode = parent;
      node->header->strokewidth = strokewidth;
    }
    return node;
  }

  // A straight line (radius < 0) or, with sweep, an arc about (cx, cy).
  void line(zitemtree* sec, int number, float x1, float y1, float x2, float y2, int type = 1,
            int pointage = 2, zdoc_tag* doc = nullptr) {
    if (doc == nullptr) doc = &doc_;
    zitem* it = nullptr;
    allocitem(&it, ITEM_LINE);
    zlineitem* l = asline(it);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = static_cast<int16_t>(type);
    l->pointage = static_cast<int16_t>(pointage);
    l->geom.startx = x1;
    l->geom.starty = y1;
    l->geom.endx = x2;
    l->geom.endy = y2;
    l->geom.radius = -1.0f;
    l->geom.length = std::hypot(x2 - x1, y2 - y1);
    additemnode(doc, it, sec, nullptr);
  }

  void arc(zitemtree* sec, int number, float cx, float cy, float r, float a0, float sweep,
           zdoc_tag* doc = nullptr) {
    if (doc == nullptr) doc = &doc_;
    zitem* it = nullptr;
    allocitem(&it, ITEM_LINE);
    zlineitem* l = asline(it);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = 1;
    l->pointage = 2;
    zgeomline& g = l->geom;
    g.centrex = cx;
    g.centrey = cy;
    g.radius = r;
    g.sweep = sweep;
    g.startx = cx + r * std::cos(a0);
    g.starty = cy + r * std::sin(a0);
    g.endx = cx + r * std::cos(a0 + sweep);
    g.endy = cy + r * std::sin(a0 + sweep);
    g.length = r * std::fabs(sweep);
    additemnode(doc, it, sec, nullptr);
  }

  // A one-up placing the design of that file, translated, with a print item
  // (class code).
  void place(zitemtree* parent, const char* name, int number, const char* filename, float tx,
             float ty, int printitem = 0) {
    zitem* s = newsectionitem();
    zsectionitem* sec = assection(s);
    std::memset(sec->name, ' ', 10);
    std::memcpy(sec->name, name, std::strlen(name));
    sec->itemnum = static_cast<uint16_t>(number);
    sec->typecode = static_cast<int16_t>(printitem);
    sec->include = 1;
    std::snprintf(sec->u.filename, sizeof sec->u.filename, "%s", filename);
    sec->placement = {tx, ty, 1.0f, 0.0f, 0.0f, 1.0f};
    zitemtree* node = nullptr;
    additemnode(&doc_, s, parent, &node);
    if (node != nullptr && node->header != nullptr) node->header->parentnode = parent;
  }

  void layout() { doc_.docmode = 3; }

  // The value of a real expression; NAN with the failing code in failed_.
  float real(const std::string& expr) {
    failed_.clear();
    if (run("SET ZZR=" + expr) == 0) {
      failed_ = msg_;
      return NAN;
    }
    return var("ZZR");
  }
  std::string text(const std::string& expr) {
    failed_.clear();
    if (run("SET ZZT$=" + expr) == 0) {
      failed_ = msg_;
      return "<failed>";
    }
    char out[kVarTextSize + 1];
    gettextvarbyname(&doc_, "ZZT$", out);
    return out;
  }
  // The message text of the code the last evaluation failed with.
  bool failedwith(const char* code) const { return failed_ == textof(code); }

  std::string failed_;
};
