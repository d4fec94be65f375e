#include "core/lang/formgrid.h"

#include <cmath>
#include <cstring>

#include "core/lang/consoleline.h"
#include "core/lang/formrecords.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/dragstate.h"
#include "korvid/textwindow.h"

namespace {

int screencolumns() {
  const int w = promptarea.screenwidth;
  return w > kScreenColumns || w < 1 ? kScreenColumns : w;
}

// Row r, made on first use (length 0, changed).
zscreenrow* row(int r) {
  if (r < 1 || r > kScreenRows) return nullptr;
  zscreenrow& row = promptarea.rows[r];
  if (row.made == 0) {
    std::memset(&row, 0, sizeof row);
    std::memset(row.chars, ' ', sizeof row.chars);
    std::memset(row.attrs, kAttrPlain, sizeof row.attrs);
    std::memset(row.shown, ' ', sizeof row.shown);
    std::memset(row.shownattrs, kAttrPlain, sizeof row.shownattrs);
    row.made = 1;
    row.dirty = 1;
    if (r > promptarea.rowsinuse) promptarea.rowsinuse = static_cast<int16_t>(r);
  }
  return &row;
}

zformitem* control(int index) {
  zform* f = currentform();
  if (f == nullptr || index < 1 || index > f->itemcount || index > kFormItems) return nullptr;
  return f->items[index];
}

bool laidout() {
  const zform* f = currentform();
  return f != nullptr && f->shown != 0;
}

zradiochoice* choice(const zformitem* item, int n) {
  int k = 0;
  for (const zitemblock* b = item->blocks; b != nullptr; b = b->next)
    for (int i = 0; i < b->buffercount; ++i)
      if (++k == n) return static_cast<zradiochoice*>(b->buffers[i]);
  return nullptr;
}

void storevariable(const zformitem* item, float value) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || item->varslot == 0 || item->vartype != 0) return;
  setslotreal(doc, item->varslot, value);
}

}  // namespace

// ---------------------------------------------------------------- cells and rows

void padrow(int length, int r) {
  zscreenrow* p = row(r);
  if (p == nullptr) return;
  if (length > kScreenColumns) length = kScreenColumns;
  for (int c = p->length; c < length; ++c) {
    p->chars[c] = ' ';
    p->attrs[c] = kAttrPlain;
    p->shown[c] = ' ';
    p->shownattrs[c] = kAttrPlain;
  }
  if (length > p->length) p->length = static_cast<int16_t>(length);
  p->dirty = 1;
}

void putcell(int column, int r, uint8_t attribute, char ch) {
  if (column < 1 || column > kScreenColumns) return;
  zscreenrow* p = row(r);
  if (p == nullptr) return;
  if (column > p->length) padrow(column, r);
  p->chars[column - 1] = ch;
  p->attrs[column - 1] = attribute;
  if (p->shown[column - 1] != ch || p->shownattrs[column - 1] != attribute) p->dirty = 1;
}

void puttext(int column, int r, uint8_t attribute, const char* text, int length, int* outrow,
             int* outcolumn) {
  int i = 0;
  const zform* f = currentform();
  const int offset = f != nullptr ? f->leftcolumn : 0;
  if (length >= 3 && static_cast<uint8_t>(text[0]) == kConCursor) {
    column = static_cast<uint8_t>(text[1]) - 8 + offset;
    r = static_cast<uint8_t>(text[2]) - 8;
    i = 3;
    promptarea.poscolumn = static_cast<int16_t>(column);
    promptarea.posrow = static_cast<int16_t>(r);
  }
  if (i < length && static_cast<uint8_t>(text[i]) == kAttrSpecial) {
    ++i;
    for (int k = 0; k < 3 && i < length; ++k, ++i) putcell(column++, r, kAttrSpecial, text[i]);
  }
  int limit = f != nullptr && f->rightcolumn > 0 ? f->rightcolumn : screencolumns();
  if (promptarea.outputrow > 0 && r >= promptarea.outputrow && limit < 80) limit = 80;
  if (limit > kScreenColumns) limit = kScreenColumns;
  for (; i < length && column <= limit; ++i) putcell(column++, r, attribute, text[i]);
  if (outrow != nullptr) *outrow = r;
  if (outcolumn != nullptr) *outcolumn = column;
}

void fillcells(int column, int r, uint8_t attribute, char ch, int count) {
  zscreenrow* p = row(r);
  if (p == nullptr || column < 1) return;
  const int end = column + count - 1 > kScreenColumns ? kScreenColumns : column + count - 1;
  if (end > p->length) padrow(end, r);
  for (int c = column; c <= end; ++c) {
    p->chars[c - 1] = ch;
    p->attrs[c - 1] = attribute;
  }
  p->dirty = 1;
}

void setcellattrs(int column, int r, uint8_t attribute, int count) {
  zscreenrow* p = row(r);
  if (p == nullptr || column < 1) return;
  int end = column + count - 1;
  if (end > screencolumns()) end = screencolumns();
  for (int c = column; c <= end; ++c)
    if (p->attrs[c - 1] != kAttrSpecial) p->attrs[c - 1] = attribute;
  p->dirty = 1;
}

void clearrowfrom(int column, int r) {
  zscreenrow* p = row(r);
  if (p == nullptr || column < 1) return;
  for (int c = column; c <= p->length; ++c) {
    p->chars[c - 1] = ' ';
    p->attrs[c - 1] = kAttrPlain;
    if (p->shown[c - 1] != ' ' || p->shownattrs[c - 1] != kAttrPlain) p->dirty = 1;
  }
}

void markallrows() {
  for (int r = 1; r <= promptarea.rowsinuse && r <= kScreenRows; ++r)
    if (promptarea.rows[r].made != 0) promptarea.rows[r].dirty = 1;
}

void blankshadows() {
  for (int r = 1; r <= kScreenRows; ++r) {
    zscreenrow& p = promptarea.rows[r];
    if (p.made == 0) continue;
    std::memset(p.shown, ' ', static_cast<size_t>(p.length));
    std::memset(p.shownattrs, kAttrPlain, static_cast<size_t>(p.length));
    p.dirty = 1;
  }
}

void flushscreen() {
  for (int r = 1; r <= promptarea.rowsinuse && r <= kScreenRows; ++r) {
    zscreenrow& p = promptarea.rows[r];
    if (p.made == 0) continue;
    if (r == 1 && p.length == 0) {
      outchar(kConClearAll);
      promptarea.cursorrow = 1;
      continue;
    }
    if (p.dirty == 0 && p.length > 0) continue;
    outposition(1, r);
    uint8_t previous = 0;
    for (int c = 0; c < p.length; ++c) {
      if (p.attrs[c] != previous) {
        outchar(p.attrs[c]);
        previous = p.attrs[c];
      }
      outchar(static_cast<uint8_t>(p.chars[c]));
      // The console takes its line in short pieces while a long grid goes out.
      if (gconsole.length > 80) flushoutline();
      p.shown[c] = p.chars[c];
      p.shownattrs[c] = p.attrs[c];
    }
    outchar(kConTraceColour);
    p.dirty = 0;
  }
}

void flushscreenonce(int code) {
  if (promptarea.flushed == 0) {
    promptarea.flushed = 1;
    flushscreen();
    if (code < 127) blankshadows();
  }
  if (code != kConCursor) outposition(1, promptarea.outputrow > 0 ? promptarea.outputrow : 1);
  outchar(kConNormal);
}

void clearformscreen() {
  for (int r = 1; r <= kScreenRows; ++r) {
    zscreenrow& p = promptarea.rows[r];
    if (p.made == 0) continue;
    std::memset(p.chars, ' ', static_cast<size_t>(p.length));
    std::memset(p.attrs, kAttrPlain, static_cast<size_t>(p.length));
    std::memset(p.shown, ' ', static_cast<size_t>(p.length));
    std::memset(p.shownattrs, kAttrPlain, static_cast<size_t>(p.length));
    p.length = 0;
    p.dirty = 1;
  }
  if (zform* f = currentform()) f->returnmode = 2;
  promptarea.refreshed = 1;
  if (gconsole.length > 77) flushoutline();
  outposition(1, promptarea.rowsinuse - 1);
  outchar(kConEndLine);
  promptarea.cursorrow = 0;
}

void invalidatescreen() {
  if (promptarea.flushed != 0) return;
  blankshadows();
  cleartextbuffer();
  promptarea.refreshed = 1;
}

void refreshform() {
  if (currentform() == nullptr) return;
  promptarea.refreshed = 0;
  invalidatescreen();
  flushscreen();
  flushconsole();
}

void consoleclearall() {
  for (int r = 1; r <= kScreenRows; ++r) {
    zscreenrow* p = row(r);
    std::memset(p->chars, ' ', sizeof p->chars);
    std::memset(p->attrs, kAttrPlain, sizeof p->attrs);
    p->dirty = 1;
  }
}

void clearmenuscreen() {
  if (currentform() == nullptr) return;
  consoleclearall();
  cleartextbuffer();
  flushscreen();
  flushconsole();
}

void consoletouchall() {
  const zform* f = currentform();
  const int lines = f != nullptr ? f->lines : kScreenRows;
  for (int r = 1; r <= lines && r <= kScreenRows; ++r) row(r)->dirty = 1;
}

// ---------------------------------------------------------------- controls

void newformcontrol(const char* label, int length, int index) {
  zform* f = currentform();
  if (f == nullptr) {
    setmsg("ABFORM");
    return;
  }
  if (index > kFormItems || index < 1) {
    setmsg("VFMNUM");
    return;
  }
  zformitem* item = f->items[index];
  if (item == nullptr) {
    newformitem(&item);
    f->items[index] = item;
  } else {
    if (item->blocks != nullptr) releaseitemblocks(item);
    freelongstr(&item->text);
    freelongstr(&item->checktext);
    // Made again while its form is shown: whether its action ran and its
    // check passed stays.
    const int32_t tag = item->tag;
    zformitem* keep = item->nextfree;
    const uint8_t done = item->done;
    const uint8_t valid = item->valid;
    *item = zformitem{};
    item->tag = tag;
    item->nextfree = keep;
    item->done = done;
    item->valid = valid;
  }
  if (index > f->itemcount) f->itemcount = static_cast<int16_t>(index);
  const zparsedcmd& pc = gwork->parsedcmd;
  item->kind = static_cast<int16_t>(pc.cmdcode);
  item->mandatory = promptarea.itemmandatory;
  item->enabled = promptarea.itemenabled;
  item->varslot = pc.varnamecount > 0 ? promptarea.defvarslot : 0;
  item->vartype = pc.varnamecount > 0 ? promptarea.defvartype : 2;
  item->helpiscode = 1;
  std::memcpy(item->help, "NOHELP", 6);
  item->helplength = 6;
  item->defaultid = f->defaultid;
  item->optional = haskey(KEY_OPTIONAL) ? 1 : 0;
  item->initmark = 1;
  while (length > 0 && label[length - 1] == ' ') --length;
  if (length > 0) makelongstr(label, length, &item->text);
  switch (item->kind) {
    case kItemCheckbox:
    case kItemRadio:
      item->value = 0;
      item->seed = 0;
      item->vertical = haskey(KEY_VERTICAL) ? 1 : 0;
      break;
    case kItemPrompt:
      item->casemode = static_cast<int8_t>(haskey(KEY_UPPERCASE) ? 1 : haskey(KEY_LOWERCASE) ? 2 : 0);
      item->bwz = haskey(KEY_BWZ) ? 1 : 0;
      item->pack = haskey(KEY_NOPACK) ? 0 : 1;
      break;
    default:
      item->seed = 0;
      break;
  }
}

void addbuttonrow() {
  zform* f = currentform();
  if (f == nullptr) {
    setmsg("ABFORM");
    return;
  }
  zparsedcmd& pc = gwork->parsedcmd;
  const int n = pc.valuecount;
  if (n > 6) {
    setmsg("UIDVAL");
    return;
  }
  if (n + f->itemcount > kFormItems) {
    setmsg("VFMNUM");
    return;
  }
  int ids[6] = {};
  char joined[6 * (kAnswerLabelSize + 2)];
  int starts[6] = {}, widths[6] = {};
  int len = 0;
  for (int i = 0; i < n; ++i) {
    ids[i] = static_cast<int>(std::floor(pc.values[i + 1] + 0.5f));
    char label[kAnswerLabelSize];
    int w = 0;
    if (ids[i] >= kAnswerAccept && ids[i] < kAnswerAccept + kAnswerLabels) {
      for (char c : f->answerlabels[ids[i] - kAnswerAccept])
        if (c != ' ') label[w++] = c;
    }
    if (i > 0) {
      joined[len++] = ' ';
      joined[len++] = ' ';
    }
    starts[i] = len;
    widths[i] = w;
    std::memcpy(joined + len, label, static_cast<size_t>(w));
    len += w;
  }
  const int buttonrow = (f->firstrow > 1 ? f->firstrow : 2) - 1;
  int startcol = 0;
  if (f->shown != 0) {
    const int w = f->width;
    startcol = (41 < w - len + 1 ? 41 : w - len + 1) + f->leftcolumn;
    if (startcol < 1) {
      setmsg("UIDROW");
      return;
    }
  }
  for (int i = 0; i < n; ++i) {
    const int index = f->itemcount + 1;
    zformitem* item = f->items[index];
    if (item == nullptr) {
      newformitem(&item);
      f->items[index] = item;
    }
    item->kind = kItemButton;
    item->enabled = 1;
    item->mandatory = 0;
    item->seed = static_cast<int16_t>(ids[i]);
    item->vartype = 2;
    if (f->shown != 0) {
      item->line = static_cast<int16_t>(buttonrow);
      item->column = static_cast<int16_t>(startcol + starts[i]);
      item->width = static_cast<int16_t>(widths[i]);
      item->endcolumn = static_cast<int16_t>(item->column + widths[i]);
      item->lastcolumn = static_cast<int16_t>(item->endcolumn - 1);
    }
    f->itemcount = static_cast<int16_t>(index);
  }
  if (f->shown != 0)
    for (int i = 0; i < len; ++i)
      putcell(startcol + i, buttonrow, joined[i] == ' ' ? kAttrPlain : kAttrHighlight, joined[i]);
  pc.valuecount = 0;
}

int setcontrolvalue(int index, float value) {
  zformitem* item = control(index);
  if (item == nullptr) return 0;
  int low = 0, high = 1;
  if (item->kind == kItemRadio || item->kind == kItemRadioGroup) {
    low = 1;
    high = item->choicecount > 0 ? item->choicecount : 1;
  }
  if (value < static_cast<float>(low) || value > static_cast<float>(high)) {
    const int clamped = value < static_cast<float>(low) ? low : high;
    storevariable(item, static_cast<float>(clamped));
    return clamped;
  }
  return static_cast<int>(std::floor(value + 0.5f));
}

void controlposition(int index, int option, int* line, int* column, int* width, int* enabled) {
  *line = 0;
  *column = 0;
  *width = 0;
  *enabled = 0;
  const zformitem* item = control(index);
  if (item == nullptr) return;
  if ((item->kind == kItemRadio || item->kind == kItemRadioGroup) && item->choicecount > 0) {
    const zradiochoice* p = choice(item, option < 1 ? 1 : option > item->choicecount ? item->choicecount : option);
    if (p != nullptr) {
      *line = p->line;
      *column = p->box;
      *width = 1;
      *enabled = p->enabled;
    }
    return;
  }
  *line = item->kind == kItemPrompt ? item->valueline : item->line;
  *column = item->kind == kItemPrompt ? item->valuecolumn
            : item->kind == kItemCheckbox ? item->boxcolumn
                                          : item->column;
  *width = item->width;
  *enabled = item->enabled;
}

void drawcontrolmark(int index, char mark) {
  const zformitem* item = control(index);
  if (item == nullptr) return;
  int line = 0, column = 0, width = 0, enabled = 0;
  controlposition(index, item->value, &line, &column, &width, &enabled);
  if (line < 1 || column < 1) return;
  putcell(column, line, item->kind == kItemCheckbox ? kAttrCheckMark : kAttrRadioMark, mark);
  if (width > 1) setcellattrs(column + 1, line, enabled != 0 ? kAttrHighlight : kAttrPlain, width - 1);
}

void setcontrolstate(int index, int value) {
  zformitem* item = control(index);
  if (item == nullptr) return;
  const bool radio = item->kind == kItemRadio || item->kind == kItemRadioGroup;
  if (laidout()) {
    if (radio) {
      drawcontrolmark(index, ' ');
    } else {
      drawcontrolmark(index, value > 0 ? '*' : ' ');
    }
  }
  item->value = value;
  if (radio && laidout()) drawcontrolmark(index, '*');
}

bool controlisactive(int index) {
  const zform* f = currentform();
  if (f == nullptr) return false;
  if (index > f->itemcount) return index > 200;
  const zformitem* item = control(index);
  if (item == nullptr || item->enabled == 0) return false;
  return item->kind == kItemButton || item->kind == kItemPrompt || item->kind == kItemSubmenu;
}

int controlid(int index) {
  const zformitem* item = control(index);
  if (item != nullptr && item->kind == kItemButton && item->seed > 0) return item->seed;
  return index;
}

int controlindex(int id) {
  const zform* f = currentform();
  if (f == nullptr) return 0;
  if (id > 200) {
    int found = 0;
    for (int i = 1; i <= f->itemcount; ++i) {
      const zformitem* item = f->items[i];
      if (item != nullptr && item->kind == kItemButton && item->seed == id) found = i;
    }
    return found;
  }
  return id >= 1 && id <= f->itemcount ? id : 0;
}

int nextcontrol(int index) {
  const zform* f = currentform();
  if (f == nullptr) return 0;
  int last = 0;
  for (int i = (index < 0 ? 0 : index) + 1; i <= f->itemcount; ++i) {
    const zformitem* item = f->items[i];
    if (item == nullptr) continue;
    const bool both = item->mandatory != 0 && item->enabled != 0;
    switch (item->kind) {
      case kItemButton:
        if (item->seed > 200 || both) return i;
        last = i;
        break;
      case kItemSubmenu:
        if (both) return i;
        last = i;
        break;
      case kItemPrompt:
        if (item->enabled != 0) return i;
        last = i;
        break;
      default:
        break;
    }
  }
  return last;
}

void takependingcontrol() {
  const int id = promptarea.pendingcontrol;
  promptarea.pendingcontrol = 0;
  zform* f = currentform();
  if (f == nullptr || id == 0) return;
  const int index = controlindex(id);
  if (index > 0 && controlisactive(index)) {
    f->curitem = static_cast<int16_t>(index);
    f->seedanswer = static_cast<int16_t>(controlid(index));
  }
}

// ---------------------------------------------------------------- drag prompts

// The prompts a drag echoes its values into are the command drag's own list:
// the form names them, the drag reads them.
void adddragprompt(int column, int width, char letter, int decimals, int line, int mode) {
  addpromptitem(static_cast<float>(line), static_cast<float>(column), letter, mode, width, decimals);
}

void cleardragprompts() { clearpromptitems(); }
