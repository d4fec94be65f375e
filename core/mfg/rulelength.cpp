/*
 * Builds a table of running totals, path length against rule length, and interpolates in it in
 * either direction. Straight pieces, arcs and corners each add rows, with the stretch applied to
 * the geometry and the bend allowance evaluated from an expression text. The table must be built
 * before convertpathlength is called; a table left with count 0 makes that function return lengths
 * unchanged.
 */
#include "core/mfg/rulelength.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/arcpieces.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

void thin(zrulelengthtable* t);

// Adds one step to the running totals, so row 0 must already exist. The arrays hold 200 rows; a
// full table is first thinned to 198.
void addrow(zrulelengthtable* t, float dpath, float drule) {
  if (t->count >= 200) thin(t);
  const int k = t->count;
  t->path[k] = t->path[k - 1] + dpath;
  t->rule[k] = t->rule[k - 1] + drule;
  t->count = k + 1;
}

// While more rows than the limit: the row ending the shortest path step goes.
void thin(zrulelengthtable* t) {
  while (t->count > kRuleLengthRows) {
    int best = 1;
    float shortest = t->path[1] - t->path[0];
    for (int k = 2; k < t->count; ++k) {
      const float step = t->path[k] - t->path[k - 1];
      if (step < shortest) {
        shortest = step;
        best = k;
      }
    }
    // Because rows are totals, the removed step merges into the next one and the remaining rows
    // keep their values: paths 0, 5, 5.2, 9 become 0, 5, 9.
    for (int k = best; k + 1 < t->count; ++k) {
      t->path[k] = t->path[k + 1];
      t->rule[k] = t->rule[k + 1];
    }
    --t->count;
  }
}

// Drawing an arc to a chord tolerance of 0.1.
int arcpieces(const zgeomline& g) {
  const double r = g.radius;
  if (r <= 0.1) return 1;
  // Half the angle of a chord lying at most 0.1 from the arc. For radius 10 it is about 0.1415, so
  // a half circle needs 3.1416 / 0.283 = 11.1, rounded up to 12 pieces. For a huge radius it can
  // round to 0, hence the test before dividing.
  const double half = std::acos(1.0 - 0.1 / r);
  if (!(half > 0.0)) return 1;
  const double n = std::ceil(std::fabs(static_cast<double>(g.sweep)) / (2.0 * half));
  return n < 1.0 ? 1 : static_cast<int>(std::fmin(n, 10000.0));
}

zcoord_tag tangent(const zitem* item, bool atend) {
  zcoord_tag t{};
  itemtangentat(item, atend ? 1 : 0, &t);
  return t;
}

}  // namespace

float evalrulelengthexpr(const char* expression, float angle, float radius) {
  if (expression == nullptr) return 0.0f;
  std::string text(expression, strnlen(expression, 4095));
  char buf[32];
  const size_t a = text.find("RLANG");
  if (a != std::string::npos) {
    // The angle goes into the text in degrees and without its sign: a turn of -1.5708 becomes
    // "90.000".
    std::snprintf(buf, sizeof buf, "%5.3f", std::fabs(angle / 0.01745329f));
    text.replace(a, 5, buf);
  }
  const size_t r = text.find("RLRAD");
  if (r != std::string::npos) {
    std::snprintf(buf, sizeof buf, "%8.6f", radius);
    text.replace(r, 5, buf);
  }
  clearmsg();
  char msg[kEvalMsgSize] = {};
  const float v = evalrealtext(text.c_str(), msg);
  const bool failed = msg[0] != '\0' || !msgok();
  clearmsg();
  // A failing expression counts as no allowance, so one bad bend does not spoil the totals.
  return failed || !std::isfinite(v) ? 0.0f : v;
}

void buildrulelengthtable(const zitem* piece, zdoc_tag* doc, const zpathbritune* settings, float stretch,
                          zrulelengthtable* table) {
  if (table == nullptr) return;
  table->count = 1;
  table->path[0] = 0.0f;
  table->rule[0] = 0.0f;
  float rotary = 1.0f;
  if (settings != nullptr && doc != nullptr && settings->pitch >= 0.005f && settings->pitchdivisor >= 0.005f &&
      settings->thickness >= 0.005f) {
    float cyl = 0.0f;
    const bool have = varexists(doc, "DPRS.CLND") && getrealvarbyname(doc, "DPRS.CLND", &cyl) != 0;
    clearmsg();
    const float d = doc->unitscale * cyl;
    if (have && d >= 0.005f) {
      // With d 200, pitch / pitchdivisor 3 and thickness 2 this is 204. rotary is then 200 / 204,
      // and a stretch of 1 becomes 1.02 below.
      const float den = d + (settings->pitch / settings->pitchdivisor - 1.0f) * settings->thickness;
      if (std::fabs(den) > 1e-6f) rotary = d / den;
    }
  }
  const float s = rotary != 0.0f ? stretch / rotary : stretch;
  const bool stretched = std::fabs(s - 1.0f) > 1e-5f;
  const char* expr = settings != nullptr ? settings->rulelength : nullptr;
  // An expression naming neither variable is not treated as an allowance, whatever its value.
  const bool allowance = expr != nullptr && strnlen(expr, 4096) > 1 &&
                         (std::strstr(expr, "RLRAD") != nullptr || std::strstr(expr, "RLANG") != nullptr);
  if (!stretched && !allowance) {
    table->count = 0;
    return;
  }
  // Only one axis is scaled, so a stretched arc is no longer circular and has to be measured in
  // pieces.
  const ztransform_tag scale{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s};
  for (const zitem* item = piece; item != nullptr; item = item->next) {
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) continue;
    const float length = itemlength(item);
    const bool arc = item->type == ITEM_LINE && asline(item)->geom.radius > 0.0f;
    const zgeomline* g = item->type == ITEM_LINE ? &asline(item)->geom : nullptr;
    const float a = allowance && arc ? evalrulelengthexpr(expr, g->sweep, g->radius) : 0.0f;
    if (stretched) {
      if (arc && g->radius > 0.1f) {
        int n = arcpieces(*g);
        // When the pieces would not fit in the table, the arc is entered as a single step.
        if (table->count + n >= kRuleLengthRows) n = 1;
        zitem* copy = icopyitem_impl(item);
        copy->next = nullptr;
        transformarcpieces(&scale, n, &copy);
        // The path length and the allowance are shared evenly among the pieces, while each piece
        // brings its own stretched length.
        for (zitem* p = copy; p != nullptr; p = p->next) addrow(table, length / n, itemlength(p) + a / n);
        idelitemlist_impl(&copy);
      } else {
        zcoord_tag s0{}, e0{}, s1{}, e1{};
        itemendpts(item, &s0, &e0);
        transpoint(s0.x, s0.y, &scale, &s1);
        transpoint(e0.x, e0.y, &scale, &e1);
        addrow(table, length, pointdistance(s1, e1) + a);
      }
    } else {
      addrow(table, length, length + a);
    }
    // Other item types are skipped, so a corner is still found across them.
    const zitem* next = item->next;
    while (next != nullptr && next->type != ITEM_LINE && next->type != ITEM_BEZIER) next = next->next;
    if (allowance && next != nullptr) {
      const zcoord_tag t0 = tangent(item, true), t1 = tangent(next, false);
      const float dot = dotprod(t0, t1);
      // Joints turning less than about 2.6 degrees count as smooth. A sharper corner adds a row
      // with no path step: the rule length jumps at one path position, using radius 0.
      if (dot < 0.999f) {
        const float turn = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot)));
        addrow(table, 0.0f, evalrulelengthexpr(expr, turn, 0.0f));
      }
    }
  }
  thin(table);
}

float convertpathlength(float length, int direction, const zrulelengthtable* table) {
  if (table == nullptr || table->count < 2) return length;
  const float* from = direction == 2 ? table->rule : table->path;
  const float* to = direction == 2 ? table->path : table->rule;
  int k = 0;
  while (k < table->count && from[k] < length) ++k;
  // Positions outside the table are held at its ends, not extrapolated.
  if (k == 0) return to[0];
  if (k >= table->count) return to[table->count - 1];
  const float span = from[k] - from[k - 1];
  // Avoids dividing by the zero or tiny step of a corner.
  if (span < 0.005f) return to[k - 1];
  // With path rows 0 and 100 and rule rows 0 and 102, path length 50 gives 51.
  return to[k - 1] + (length - from[k - 1]) / span * (to[k] - to[k - 1]);
}
