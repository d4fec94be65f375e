// A loaded document whose working section is its top section, with makers
// for the item kinds the expression functions read, and points of
// expressions read back through XORD and YORD.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "core/lang/longstr.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "exprfixture.h"

class ItemExprTest : public ExprDocTest {
 protected:
  void SetUp() override {
    ExprDocTest::SetUp();
    initenviron(&doc_, root(), &doc_.workenv);
  }

  zitem* make(int type, int number) {
    zitem* it = nullptr;
    allocitem(&it, type);
    ashdr(it)->itemnum = static_cast<uint16_t>(number);
    return it;
  }
  void add(zitemtree* sec, zitem* it) { additemnode(&doc_, it, sec, nullptr); }

  // A construction line (kind 0) or circle (1 counter-clockwise) through or
  // about p.
  void conline(zitemtree* sec, int number, int kind, zcoord_tag p, zcoord_tag v) {
    zitem* it = make(ITEM_CONLINE, number);
    ascon(it)->kind = static_cast<int16_t>(kind);
    ascon(it)->point = p;
    ascon(it)->vector = v;
    add(sec, it);
  }
  void textitem(zitemtree* sec, int number, const char* words, int justify, zcoord_tag anchor, float width,
            float height) {
    zitem* it = make(ITEM_TEXT, number);
    ztextitem* t = astext(it);
    t->justify = static_cast<int16_t>(justify);
    t->cell.size = height;
    t->cell.anchorx = anchor.x;
    t->cell.anchory = anchor.y;
    t->cell.width = width;
    t->cell.height = height;
    t->widthscale = 1.0f;
    makelongstr(words, static_cast<int>(std::strlen(words)), &t->text);
    add(sec, it);
  }
  void bezier(zitemtree* sec, int number, zcoord_tag p0, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3) {
    zitem* it = make(ITEM_BEZIER, number);
    zbezieritem* b = asbezier(it);
    b->p[0] = p0;
    b->p[1] = p1;
    b->p[2] = p2;
    b->p[3] = p3;
    b->typecode = 1;
    add(sec, it);
  }

  // The point an expression gives, through XORD and YORD.
  zcoord_tag point(const std::string& expr) {
    const float x = real("XORD(" + expr + ")");
    const std::string fx = failed_;
    const float y = real("YORD(" + expr + ")");
    if (failed_.empty()) failed_ = fx;
    return zcoord_tag{x, y};
  }
};

#define EXPECT_POINT(p, ex, ey)                  \
  do {                                           \
    const zcoord_tag p_ = (p);                   \
    EXPECT_NEAR(p_.x, (ex), 1e-4f) << failed_;   \
    EXPECT_NEAR(p_.y, (ey), 1e-4f) << failed_;   \
  } while (0)
