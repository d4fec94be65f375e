// A loaded design (a root section) with a view on it, both current, and
// helpers that build sections and items by number and find them by path.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

class DesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saveddoc_ = getcurdoc();
    savedview_ = getcurview();
    // clearmsg blanks only the first byte, and tests compare all six.
    std::memset(gwork->messagecode, ' ', sizeof gwork->messagecode);
    clearcmdstate();
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    iinitview_impl(&view);
    initenviron(&doc, doc.rootsection, &view.workenv);
    view.numberingon = 1;
    view.curitem = 100;
    view.itemstep = 100;
    setcurdoc(&doc);
    setcurview(&view);
  }
  void TearDown() override {
    clearcmdstate();
    freeview(&view);
    freedoc(&doc);
    setcurdoc(saveddoc_);
    setcurview(savedview_);
    clearmsg();
  }

  static zitemtree* addsection(zitemtree* parent, const char* name, int number, int16_t classcode = 0,
                               int16_t stroke = 0) {
    zitemtree* n = newnamedtreenode(name);
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    n->header->classcode = classcode;
    n->header->stroke = stroke;
    ijointree_impl(n, parent);
    return n;
  }
  static zitem* line(int number, float x0, float y0, float x1, float y1, int16_t rule = 1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = rule;
    return l;
  }
  void addline(zitemtree* section, int number, float x0, float y0, float x1, float y1) {
    additemnode(&doc, line(number, x0, y0, x1, y1), section, nullptr);
  }
  // A chain of n short lines along y = row, item numbers 0.
  static zitem* chain(int n, float row = 0.0f) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int i = 0; i < n; ++i) appenditemtail(line(0, float(i), row, float(i) + 0.5f, row), &head, &tail);
    return head;
  }
  // The section at a path from the root (none when it does not resolve).
  zitemtree* sec(const char* path) {
    zenviron e = env(path);
    return e.node;
  }
  zenviron env(const char* path) {
    zenviron from;
    initenviron(&doc, doc.rootsection, &from);
    zenviron result;
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &from, &result, code);
    if (code[0] != ' ') result.node = nullptr;
    return result;
  }
  static std::string code() { return std::string(gwork->messagecode, 6); }
  static std::string name(const zitemtree* node) {
    std::string s(node->header->name, 10);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // Items of a section in number order (sub-sections not entered).
  static std::vector<int> numbers(const zitemtree* node) {
    std::vector<int> out;
    collect(node, true, &out);
    return out;
  }

  zdoc_tag doc{};
  zview_tag view{};

 private:
  static void collect(const zitemtree* n, bool top, std::vector<int>* out) {
    if (n == nullptr) return;
    if (!top && (n->kind == TREE_LEAF || n->header != nullptr)) {
      out->push_back(n->firstnum);
      return;
    }
    if (n->kind == TREE_LEAF) {
      out->push_back(n->firstnum);
      return;
    }
    collect(n->left, false, out);
    collect(n->right, false, out);
  }
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
};
