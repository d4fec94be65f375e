/*
 * Turns a character screen into drawn geometry. Each row is cut into runs of cells that share one
 * attribute, and emitrun makes a text item of each run to measure it. The text is then either kept
 * in a numbered field section, sometimes with a frame or underline, or thrown away in favour of
 * lines and circles sized from its extent. All sections go in at the view's current item number,
 * which newfield moves on, and their numbers gather in one zmenudraw. Undo records are made from
 * that list at the very end, when the sections are filled.
 */
#include "core/cmds/menugeometry.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cmds/handlers.h"
#include "core/geom/primitives.h"
#include "core/lang/formrecords.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "core/model/textitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/fonts.h"
#include "core/ws/loglayers.h"
#include "korvid/context.h"

namespace {

// Cells are counted from 1 and rows run downwards, hence the negative height: column 3 of row 2
// lies at x = 6, y = -8.6.
constexpr float kCellWidth = 2.0f;
constexpr float kRowHeight = -4.3f;
constexpr float kTextSize = 3.4f;
constexpr float kWidthScale = 0.7058824f;  // 12 / 17
constexpr int kMenuRule = 14;

// State shared by one drawing: fields numbers the section names F1, F2 and so on, and made keeps
// the item numbers that still need an undo record.
struct zmenudraw {
  zdoc_tag* doc;
  zview_tag* view;
  int fields = 0;
  std::vector<int> made;
};

// Field sections are recorded for undo once their items are in.
void pending(zmenudraw* d, int number) { d->made.push_back(number); }

// A null node means that no section could be made; next is the number the section's next item
// gets.
struct zfield {
  zitemtree* node = nullptr;
  int next = 100;
};

// A new field section of class 1000 + kind at the view's current item.
zfield newfield(zmenudraw* d, int kind, int stroke, float value) {
  zfield f;
  zitemtree* parent = d->view->workenv.node;
  if (parent == nullptr) return f;
  char name[16];
  std::snprintf(name, sizeof name, "F%d", ++d->fields);
  // The number is read before the view moves on, so with a current item of 100 and a step of 10
  // the sections get 100, 110, 120.
  const int number = d->view->curitem;
  f.node = addlayersection(parent, name, number, 1000 + kind);
  if (f.node != nullptr && f.node->header != nullptr) {
    f.node->header->stroke = static_cast<int16_t>(stroke);
    f.node->header->strokewidth = value;
  }
  d->view->curitem = static_cast<uint16_t>(d->view->curitem + d->view->itemstep);
  pending(d, number);
  return f;
}

// Takes over the item in either case: without a section it is deleted here, so callers must not
// free it or use it afterwards. Items are numbered 100, 200, 300 in the order they are added.
void add(zmenudraw* d, zfield* f, zitem* item) {
  if (f->node == nullptr) {
    ideleteitem_impl(&item);
    return;
  }
  ashdr(item)->itemnum = static_cast<uint16_t>(f->next);
  f->next += 100;
  zitemtree* result = nullptr;
  additemnode(d->doc, item, f->node, &result);
}

void line(zmenudraw* d, zfield* f, float x1, float y1, float x2, float y2) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = kMenuRule;
  add(d, f, l);
}

void rectangle(zmenudraw* d, zfield* f, float x0, float y0, float x1, float y1) {
  line(d, f, x0, y0, x1, y0);
  line(d, f, x1, y0, x1, y1);
  line(d, f, x1, y1, x0, y1);
  line(d, f, x0, y1, x0, y0);
}

void circle(zmenudraw* d, zfield* f, zcoord_tag c, float r) {
  zlineitem* l = newcircle(&c, 2.0f * r, kMenuRule);
  add(d, f, l);
}

// The result selects the section class, as newfield adds 1000: 0x86 gives 2 and so class 1002.
// Attributes 1, 4 and 5 do not get here, because emitrun returns before the call.
int kindof(int attr) {
  switch (attr) {
    case 0x80: case 0x90: return 1;
    case 0x86: case 0x9E: return 2;
    case 0x8B: return 3;
    case 0x89: return 4;
    case 0x8D: return 5;
    case 0x81: case 0x9D: return 6;
    default: return 7;
  }
}

void emitrun(zmenudraw* d, const zmenuscreen& s, int row, int from, int to, int attr) {
  // On the last row, a run of attribute 0x80 that starts in column 1 is left out.
  if (attr == 0x80 && from == 1 && row == s.rows) return;
  const char* chars = s.chars[row - 1];
  // Columns from and to are 1-based and inclusive. Blanks are trimmed at both ends, and a run of
  // nothing but blanks draws nothing, whatever its attribute.
  int first = from, last = to;
  while (first <= to && chars[first - 1] == ' ') ++first;
  while (last >= first && chars[last - 1] == ' ') --last;
  if (first > last) return;
  // Attributes 4 and 5 keep their blanks, so the star test below looks at the run's first cell: "*
  // " counts as starred, " *" does not.
  std::string text = attr == 4 || attr == 5 ? std::string(chars + from - 1, chars + to)
                                            : std::string(chars + first - 1, chars + last);
  int16_t fontnum = d->doc->drawdefaults.fonttype;
  zfont* font = getfont(d->doc, fontnum);
  // A message left by getfont must not stay, since drawmenuscreen stops at the first row that
  // finds one set.
  clearmsg();
  zitem* item = nullptr;
  newtextitem(font, 0.0f, kWidthScale, text.c_str(), static_cast<int>(text.size()),
              zcoord_tag{kCellWidth * first, kRowHeight * row}, ztextsas{kTextSize, 0.0f, 0.0f}, fontnum, &item);
  if (item == nullptr) return;
  astext(item)->justify = 6;
  // Measured now, while the item is still at hand; the shapes below need only these numbers, not
  // the text.
  zsize_tag e{};
  itemextent(d->doc, item, 1, &e);
  const bool starred = !text.empty() && text[0] == '*';
  const zcoord_tag centre{0.8f * e.xmin + 0.2f * e.xmax, 0.54f * e.ymin + 0.46f * e.ymax};
  switch (attr) {
    case 1: {
      // Two sets of lines interleave. With a height of 4.9 the step is 0.5: six lines at 0.8, 1.3
      // up to 3.3 above the bottom, then five halfway between them from 1.05 to 3.05. The stroke
      // width of 0.25 equals the distance between neighbours.
      const float step = (e.ymax - 1.1f - (e.ymin + 0.8f)) / 6.0f;
      zfield a = newfield(d, 5, 1, step / 2.0f);
      for (int k = 0; k <= 5; ++k) line(d, &a, e.xmin + 1.2f, e.ymin + 0.8f + k * step, e.xmax - 1.2f, e.ymin + 0.8f + k * step);
      zfield b = newfield(d, 7, 1, step / 2.0f);
      for (int k = 0; k <= 4; ++k) {
        const float y = e.ymin + 0.8f + step / 2.0f + k * step;
        line(d, &b, e.xmin + 1.2f, y, e.xmax - 1.2f, y);
      }
      break;
    }
    case 4: {
      zfield outer = newfield(d, 3, 1, 0.3f);
      circle(d, &outer, centre, 1.632f);
      zfield inner = starred ? newfield(d, 5, 10, 0.0f) : newfield(d, 7, 1, 0.3f);
      circle(d, &inner, centre, 1.122f);
      break;
    }
    case 5: {
      // The outer square's side is 0.8 of the text's width and the inner one's is three quarters
      // of that: a width of 4 gives h = 1.6 and g = 1.2.
      const float h = 0.4f * (e.xmax - e.xmin);
      zfield outer = newfield(d, 3, 1, 0.3f);
      rectangle(d, &outer, centre.x - h, centre.y - h, centre.x + h, centre.y + h);
      const float g = 0.75f * h;
      zfield inner = starred ? newfield(d, 3, 10, 0.0f) : newfield(d, 4, 1, 0.3f);
      rectangle(d, &inner, centre.x - g, centre.y - g, centre.x + g, centre.y + g);
      break;
    }
    default: break;
  }
  // For these attributes the text served only to be measured, and no section has taken it over, so
  // it is freed here.
  if (attr == 1 || attr == 4 || attr == 5) {
    ideleteitem_impl(&item);
    return;
  }
  const int kind = kindof(attr);
  zfield f = newfield(d, kind, 0, 0.0f);
  add(d, &f, item);
  if (attr == 0x81 || attr == 0x9D) {
    zfield frame = newfield(d, attr == 0x81 ? 1 : 2, 10, 0.0f);
    rectangle(d, &frame, e.xmin + 0.4f, e.ymin + 0.6f, e.xmax - 0.4f, e.ymax - 1.1f);
  } else if (attr == 0x86 || attr == 0x90) {
    zfield under = newfield(d, kind, 0, 0.0f);
    line(d, &under, e.xmin + 1.0f, e.ymin + 0.7f, e.xmax - 1.0f, e.ymin + 0.7f);
  }
}

}  // namespace

void drawmenuscreen(zdoc_tag* doc, zview_tag* view, const zmenuscreen& s) {
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zmenudraw d{doc, view, 0, {}};
  openundostep(doc);
  const int rows = s.rows > 0 ? s.rows : 0;
  const int width = s.width > 0 ? s.width : 0;
  // With 24 rows and 80 columns the inner frame reaches down to -103.63 and right to 164.4; the
  // outer one lies 2 further out on both sides.
  const float a = kRowHeight * (rows + 0.1f), b = a - 2.0f;
  const float c = kCellWidth * (width + 2.2f), dd = c + 2.0f;
  zfield outer = newfield(&d, 5, 10, 0.0f);
  rectangle(&d, &outer, -0.6f, b, dd, 6.08f);
  zfield inner = newfield(&d, 6, 10, 0.0f);
  rectangle(&d, &inner, 1.4f, a, c, 0.68f);
  for (int r = 1; r <= rows && msgok(); ++r) {
    const uint8_t* attrs = s.attrs[r - 1];
    // A run ends where the attribute changes: attributes 1 1 4 give columns 1 to 2 inside the
    // loop, and column 3 from the call after it. With a width of 0 no attribute is read.
    int start = 1;
    for (int col = 2; col <= width; ++col) {
      if (attrs[col - 1] == attrs[start - 1]) continue;
      emitrun(&d, s, r, start, col - 1, attrs[start - 1]);
      start = col;
    }
    if (width >= 1) emitrun(&d, s, r, start, width, attrs[start - 1]);
  }
  // Runs even when a message ended the rows early, so the sections already made can still be
  // undone.
  for (int number : d.made) undorecordenvitem(doc, &view->workenv, number);
}

void cmdmtext() {
  const int rows = promptarea.rowsinuse < kScreenRows ? promptarea.rowsinuse : kScreenRows;
  int width = promptarea.screenwidth;
  if (width > kScreenColumns) width = kScreenColumns;
  if (width < 0) width = 0;
  std::vector<const char*> chars;
  std::vector<const uint8_t*> attrs;
  for (int r = 1; r <= rows; ++r) {
    // Row 1 of the prompt area becomes element 0 here. Only pointers are gathered, so the screen
    // must stay unchanged while it is drawn.
    chars.push_back(promptarea.rows[r].chars);
    attrs.push_back(promptarea.rows[r].attrs);
  }
  drawmenuscreen(getcurdoc(), getcurview(), zmenuscreen{rows, width, chars.data(), attrs.data()});
}
