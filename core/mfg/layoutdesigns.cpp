// The designs a layout includes as the front end lists them, the line scans
// that draw a design or layout line by line in the sheet frame, the station
// a design is being edited from, and the VDIST verb.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/func/textutil.h"
#include "core/geom/looporder.h"
#include "core/geom/nestprofiles.h"
#include "core/graphics/printitems.h"
#include "core/lang/consoleline.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/handlers.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/geom/transform.h"
#include "core/model/itemtrees.h"
#include "core/model/rangesel.h"
#include "core/style/ruleitems.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/specialrules.h"
#include "korvid/context.h"

namespace {

// The limit concerns kinds 1, 4 and 5 alone, whose items are put in loop order. Exactly 10000
// items are still ordered; with 10001 the list is freed and the scan answers 0, as for an empty
// design.
constexpr int kScanLimit = 10000;

// The file's name without folder: -1 unless a layout with LAY.N1UPS, the
// count when it is 0 or less, 0 for an index outside 1 to the count, else
// the read's answer.
int embeddedname(zdoc_tag* doc, int file, char* name) {
  name[0] = '\0';
  if (!islayoutdoc(doc) || !varexists(doc, "LAY.N1UPS")) return -1;
  const int n = getroundvarbyname(doc, "LAY.N1UPS");
  if (n <= 0) return n;
  if (file < 1 || file > n) return 0;
  char var[48];
  std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", file);
  char text[kVarTextSize + 1];
  const int r = gettextvarbyname(doc, var, text);
  const char* base = text;
  // A byte of 0x81 or above is taken as the first half of a two-byte character and its second half
  // is skipped with it, because that half may have the value of a backslash and would cut the name
  // in the wrong place. The test of p[1] keeps the step from passing the terminator.
  for (const char* p = text; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x81 && p[1] != '\0') {
      ++p;
      continue;
    }
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  }
  std::memmove(name, base, std::strlen(base) + 1);
  return r;
}

// The embedded document of the file's name, searched along the chain.
zdoc_tag* embeddeddoc(zdoc_tag* layout, const char* name) {
  // The search begins behind the layout, so the layout itself is not compared, and the first
  // document of that name wins.
  for (zdoc_tag* d = layout->docchainnext; d != nullptr; d = d->docchainnext)
    if (samedesignname(d->docfilename, name)) return d;
  return nullptr;
}

// The two tables run in parallel and are indexed by the scan kind, so an entry added to one needs
// its partner in the other. Entry 0 also serves every kind outside 1 to 9. A null type set, as for
// kind 9, stands for all types 0 to 32767.
const char* const kScanClasses[] = {"0..2,100..", "0,7,1000..", "0..2,1000..", "0..2,100..", "0..2,1000..",
                                    "0,10,1000..", "0..8,10..18,100..", "0..2,100..", "0..2,100..", "0..98,100.."};
const char* const kScanTypes[] = {"1..9,13,15,16,41..79,99,223..224,251..256,261", "11", "1,99",
                                  "1..9,13,15,16,41..79,99,223..224,251..256,261", "1,99", "85", "10",
                                  "1..9,13,15,16,41..79,99,223..224,251..256,261",
                                  "1..9,13,15,16,41..79,99,223..224,251..256,261", nullptr};

void scanfilter(int kind, zseldata* filter) {
  const int k = kind >= 1 && kind <= 9 ? kind : 0;
  if (kScanTypes[k] == nullptr) parsetypeset(filter, kScanClasses[k], "0..32767");
  else parsetypeset(filter, kScanClasses[k], kScanTypes[k]);
  clearmsg();
}

// A search of the document's working section through its sheet frame,
// kept to a print item's layers when the design has print items, else to
// the layout layers (area below 0; -2 with the one-up layer), else to the
// items 100 to 10100.
zsearch* startscan(zdoc_tag* doc, int area, int printitem, const zseldata* filter) {
  int16_t printitems = 0;
  getprintitemcount(doc, &printitems);
  clearmsg();
  ztransform_tag frame;
  sheetframe(doc, &frame);
  zenviron env;
  // The working environment is copied, so that setting the node to the root section for a document
  // without a working node leaves the document's own environment as it was.
  icopyenviron_impl(&doc->workenv, &env);
  if (env.node == nullptr) initenviron(doc, doc->rootsection, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, filter, 0, &frame, 1, &s);
  if (s == nullptr) return nullptr;
  // The item ranges are set between the start of the search and the first nextnearitem call; a
  // caller gets the search with its limits in place.
  s->refcount = 0;
  if (printitems > 0) {
    // Print items take precedence over the area: with at least one of them in the design, area is
    // not looked at. Layers beyond kSearchRefRanges are not added to the search.
    std::vector<uint16_t> layers;
    int count = 0;
    getprintitemoverlay(doc, printitem, &layers, &count);
    clearmsg();
    for (int k = 0; k < count && k < static_cast<int>(layers.size()) && s->refcount < kSearchRefRanges; ++k) {
      s->reffrom[s->refcount] = s->refto[s->refcount] = layers[static_cast<size_t>(k)];
      ++s->refcount;
    }
    if (s->refcount == 0) {
      // No layer prints: nothing is scanned.
      s->reffrom[0] = s->refto[0] = 0;
      s->refcount = 1;
    }
  } else if (area < 0) {
    collectmfglayers(doc, area, s);
  } else {
    s->reffrom[0] = 100;
    s->refto[0] = 10100;
    s->refcount = 1;
  }
  return s;
}

// The lines, arcs and Beziers of the scan's layers into lines (special
// rules expanded, rule type 99 reported as 1) and, when texts is given, the
// texts into texts; the number of items taken.
int scanitems(zdoc_tag* doc, int area, int printitem, const zseldata* filter, zitem** lines, zitem** texts) {
  zsearch* s = startscan(doc, area, printitem, filter);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* thead = nullptr;
  zitem* ttail = nullptr;
  zitem* item = nullptr;
  // Each item the search hands out belongs to this loop: it goes into one of the two lists or is
  // freed. The pointer is cleared before the next call, so that an item already in a list is not
  // passed back to the search.
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      if (ashdr(item)->typecode == 99) ashdr(item)->typecode = 1;
      appenditemtail(item, &head, &tail);
    } else if (texts != nullptr && item->type == ITEM_TEXT) {
      appenditemtail(item, &thead, &ttail);
    } else {
      ideleteitem_impl(&item);
    }
    item = nullptr;
  }
  clearmsg();
  // Rule type 99 has already become 1 when the rules are expanded. The count is taken after the
  // expansion, so it can differ from the number of items found, and before the lists are appended,
  // so items already in the caller's lists do not count.
  head = expandrulelist(doc, false, head);
  clearmsg();
  const int count = countlist(head) + countlist(thead);
  iappitemlist_impl(head, lines);
  if (texts != nullptr) iappitemlist_impl(thead, texts);
  return count;
}

// Fills scan with a new list that the caller takes apart with igetdesignline. Kinds 1, 4 and 5 are
// put in loop order and counted again afterwards, since the ordering works on the list itself; the
// other kinds stay in the order of the search.
int designlinescan(zdoc_tag* doc, int area, int printitem, int kind, zitem** scan) {
  *scan = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zseldata filter;
  iinitseldata_impl(&filter);
  scanfilter(kind, &filter);
  const int count = scanitems(doc, area, printitem, &filter, scan, nullptr);
  idelseldata_impl(&filter);
  if (kind == 1 || kind == 4 || kind == 5) {
    if (count > kScanLimit) {
      idelitemlist_impl(scan);
      return 0;
    }
    // The lines come loop after loop, each loop in its running order.
    looporderlist(scan, 0.005f);
    return countlist(*scan);
  }
  return count;
}

// The document is noted for the fonts before anything can fail, because igetdesigntext must look
// up font codes in the design they came from and not in the layout. The lines are appended to what
// the caller's list holds.
int designtextscan(zdoc_tag* doc, int area, int printitem, zitem** lines, zdesigntextscan* texts) {
  texts->fontdoc = doc;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zseldata filter;
  iinitseldata_impl(&filter);
  parsetypeset(&filter, "0..8,10..12,14..18,100..", "0,20,41..79");
  filter.kindflags[SELF_TEXT] = 1;
  clearmsg();
  const int count = scanitems(doc, area, printitem, &filter, lines, &texts->texts);
  idelseldata_impl(&filter);
  return count;
}

}  // namespace

// Answers -1 when the document is no layout or lacks the variable; otherwise the rounded value is
// passed on as it stands, 0 included.
int igetnembeddesigns(zdoc_tag* doc) {
  if (!islayoutdoc(doc) || !varexists(doc, "LAY.N1UPS")) return -1;
  return getroundvarbyname(doc, "LAY.N1UPS");
}

// The name is read into a local buffer first, so the caller's name stays empty unless the read
// succeeds. It comes without folder and extension.
int igetembeddesname(zdoc_tag* doc, int file, char* name) {
  char text[kVarTextSize + 1];
  const int r = embeddedname(doc, file, text);
  name[0] = '\0';
  if (r > 0) stripdocext(text, name);
  return r;
}

// A design without print items answers 1, as the whole design then counts as its single print
// item. 0 means that the index is out of range or that no embedded document has the name; a count
// variable of 0 or less is returned unchanged.
int igetembednprtitems(zdoc_tag* doc, int file) {
  char name[kVarTextSize + 1];
  const int r = embeddedname(doc, file, name);
  if (r <= 0) return r;
  zdoc_tag* design = embeddeddoc(doc, name);
  if (design == nullptr) return 0;
  int16_t count = 0;
  getprintitemcount(design, &count);
  clearmsg();
  return count < 1 ? 1 : count;
}

// For a design without print items, print item 1 means the whole design and is passed on as 0,
// which counts every one-up of the file. With three such one-ups, print item 1 gives 3, while
// print item 2 counts just those whose class code is 2. A design not found in the chain is treated
// in the same way.
int igetembedprtnumberup(zdoc_tag* doc, int file, int printitem) {
  char name[kVarTextSize + 1];
  const int r = embeddedname(doc, file, name);
  if (r <= 0) return r;
  zdoc_tag* design = embeddeddoc(doc, name);
  int16_t count = 0;
  if (design != nullptr) getprintitemcount(design, &count);
  clearmsg();
  return countl1includes(doc, name, count == 0 && printitem == 1 ? 0 : printitem);
}

// Print item 1 falls back to the file name without extension when it has no name of its own; any
// other unnamed print item answers 0 and leaves out empty. The codes of embeddedname at 0 or below
// all become 0 here. The buffer must hold at least 256 characters.
int igetembedprtname(zdoc_tag* doc, int file, int printitem, char* out) {
  out[0] = '\0';
  char name[kVarTextSize + 1];
  if (embeddedname(doc, file, name) <= 0) return 0;
  zdoc_tag* design = embeddeddoc(doc, name);
  if (design != nullptr) {
    char text[256];
    int found = 0, length = 255;
    printitemnametext(design, printitem, &found, text, &length);
    clearmsg();
    if (found != 0 && length > 0) {
      std::snprintf(out, 256, "%.*s", length, text);
      return 1;
    }
  }
  if (printitem != 1) return 0;
  stripdocext(name, out);
  return 1;
}

// File 0 scans the given document itself. For other files the number is passed as the area, which
// is above 0 and so leads to the same item range as area 0. An index out of range answers 0, but a
// name without an embedded document answers -1.
int iinitembeddesignlinescan(zdoc_tag* doc, int file, int printitem, int kind, zitem** scan) {
  *scan = nullptr;
  if (file == 0) return designlinescan(doc, 0, printitem, kind, scan);
  char name[kVarTextSize + 1];
  const int r = embeddedname(doc, file, name);
  if (r <= 0) return r;
  zdoc_tag* design = embeddeddoc(doc, name);
  if (design == nullptr) return -1;
  return designlinescan(design, file, printitem, kind, scan);
}

// Area -2 includes the one-up layer, but it takes effect only when the document has no print
// items.
int iinitdesignlinescan(zdoc_tag* doc, int printitem, int kind, zitem** scan) {
  return designlinescan(doc, -2, printitem, kind, scan);
}

int iinitlinescan(int printitem, int kind, zitem** scan) {
  return designlinescan(getcurdoc(), -2, printitem, kind, scan);
}

// Takes the first item off the list, reports it and frees it, so calling until the answer is 0
// uses up the list. Start and end point fill values 0 to 3 for every shape. The list must hold
// only lines, arcs and Beziers, as whatever is not a line item is read as a Bezier.
int igetdesignline(zitem** scan, int* shape, int* ruletype, float values[8]) {
  *shape = 0;
  *ruletype = 0;
  for (int i = 0; i < 8; ++i) values[i] = 0.0f;
  if (scan == nullptr || *scan == nullptr) return 0;
  zitem* item = *scan;
  *scan = item->next;
  // The item is cut from the list before it is freed, as the caller's list now begins at its
  // successor.
  item->next = nullptr;
  *ruletype = ashdr(item)->typecode;
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    values[0] = g.startx;
    values[1] = g.starty;
    values[2] = g.endx;
    values[3] = g.endy;
    // A negative radius marks a straight line; an arc has a radius of 0 or more. The arc's sweep
    // is held in radians and is reported in degrees with its sign: 1.570796 becomes about 90.
    if (g.radius < 0.0f) {
      *shape = 1;
    } else {
      *shape = 2;
      values[4] = g.centrex;
      values[5] = g.centrey;
      values[6] = g.radius;
      values[7] = static_cast<float>(g.sweep / 0.01745329);
    }
  } else {
    const zbezieritem* b = static_cast<const zbezieritem*>(item);
    *shape = 3;
    // The end points p[0] and p[3] come first and the control points p[1] and p[2] after them, so
    // a caller can join pieces without looking at the shape.
    values[0] = b->p[0].x;
    values[1] = b->p[0].y;
    values[2] = b->p[3].x;
    values[3] = b->p[3].y;
    values[4] = b->p[1].x;
    values[5] = b->p[1].y;
    values[6] = b->p[2].x;
    values[7] = b->p[2].y;
  }
  ideleteitem_impl(&item);
  return 1;
}

// Notes on the placed design which one-up it is being edited from; iAddTempLayoutLayer reads the
// number and closeadjacentlayer sets it back to 0. The number belongs to the document and not to
// the placement, so for a design placed several times the last call counts.
int iSetTempLayoutLayer(zitemtree* section, int number) {
  if (section == nullptr) return 0;
  zitemtree* node = nullptr;
  finditembynum(section, number, &node);
  if (node == nullptr || node->header == nullptr || node->header->placement == nullptr ||
      node->header->placement->document == nullptr)
    return 0;
  node->header->placement->document->editstation = static_cast<int16_t>(number);
  return 1;
}

// Measures from the view's working section, taken as the lower one, up to the section named in the
// command. The result goes either into a variable or to the output, not both.
void cmdvdist() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zenviron other{};
  if (haskey(KEY_SECTION)) getkeysection(keyslot(KEY_SECTION).firsttext, &other);
  else setmsg("UIDMIS");
  if (!msgok()) return;
  zitemtree* below = view->workenv.node;
  zitemtree* above = other.node;
  // This value stands for no distance, and anything from 1e10 up is read that way below. Sections
  // that merely touch keep it: with x ranges 0 to 100 and 100 to 200 the test is 100 < 100, which
  // fails.
  float gap = 1e11f;
  // Sections that share no stretch across have no vertical distance.
  if (below != nullptr && above != nullptr &&
      std::fmax(below->extent.xmin, above->extent.xmin) < std::fmin(below->extent.xmax, above->extent.xmax))
    gap = profileverticalgap(doc, below, above, false);
  if (!msgok()) return;
  const float scale = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  // The marker for no distance must not be scaled: at a unit scale of 25.4, 1e11 would become
  // about 3.9e9, fall below 1e10 and be printed as a real distance.
  const float v = gap >= 1e10f ? gap : gap / scale;
  if (haskey(KEY_VARIABLE)) {
    const zparsedcmd& pc = gwork->parsedcmd;
    if (pc.varnamecount < 1) {
      setmsg("UIDMIS");
      return;
    }
    // The variables are defined before the value is stored, and a failure there skips the store.
    definecmdvars(doc);
    if (msgok()) setrealvar(doc, &pc.varnames[0], 1, v);
    return;
  }
  flushoutline();
  outtext("Vertical distance =");
  if (v >= 1e10f) outtext(" BIG");
  else outreal(v, 1, scale);
  newline();
}

// Both fields are cleared first, so that after any failure igetdesigntext finds no texts and
// answers 0. The list in lines is not cleared here; the caller must pass a valid list or null in
// it.
int iinitembeddesigntextscan(zdoc_tag* doc, int file, int printitem, int, zitem** lines, zdesigntextscan* texts) {
  texts->texts = nullptr;
  texts->fontdoc = nullptr;
  if (file == 0) return designtextscan(doc, 0, printitem, lines, texts);
  char name[kVarTextSize + 1];
  const int r = embeddedname(doc, file, name);
  if (r <= 0) return r;
  zdoc_tag* design = embeddeddoc(doc, name);
  if (design == nullptr) return -1;
  return designtextscan(design, file, printitem, lines, texts);
}

// Takes one text off the scan and frees it, answering 0 when none is left. The design noted in the
// scan must still exist, since extents and font names are worked out only now. The buffer for text
// needs 4096 characters, that for the font name kFontNameSize.
int igetdesigntext(zdesigntextscan* scan, float* x, float* y, float* size, float* widthfactor, float* angle,
                   char* fontname, int* fontstate, float* style, char* text, float* offset) {
  *x = *y = *size = *widthfactor = *angle = *style = *offset = 0.0f;
  *fontstate = 0;
  fontname[0] = '\0';
  text[0] = '\0';
  if (scan == nullptr || scan->texts == nullptr) return 0;
  zitem* item = scan->texts;
  scan->texts = item->next;
  item->next = nullptr;
  const ztextitem* t = astext(item);
  zsize_tag e{};
  itemextent(scan->fontdoc, item, 0, &e);
  // The position is the centre of the text's extent, not its insertion point: an extent from 2 to
  // 6 along x gives 4. A text without an extent stays at 0, 0.
  if (e.xmin < UNSETEXTENT) {
    *x = (e.xmin + e.xmax) / 2.0f;
    *y = (e.ymin + e.ymax) / 2.0f;
  }
  *size = t->cell.size / 0.254f;
  *widthfactor = t->widthscale;
  *angle = static_cast<float>(t->cell.angle / 0.01745329);
  // A font code that the design does not know gives a default name with font state 0, and the code
  // left by the lookup is cleared.
  const zfont* font = scan->fontdoc != nullptr ? getfont(scan->fontdoc, t->typecode) : nullptr;
  clearmsg();
  if (font != nullptr) {
    std::snprintf(fontname, kFontNameSize, "%s", font->name);
    *fontstate = 1;
  } else {
    std::snprintf(fontname, kFontNameSize, "Korvid");
  }
  *style = t->justify;
  // The copy is not terminated; a text too long for the buffer is left out.
  const int length = copylongtext(t->text, text, 4095);
  text[length > 0 ? length : 0] = '\0';
  *offset = t->cell.width - t->cell.size / 2.0f;
  ideleteitem_impl(&item);
  return 1;
}

namespace {

// The name is the one mark by which the overlay is found again, both to refill it and to delete
// it. The comparison is exact, including case.
const char kAdjacentName[] = "Adjacent Designs";

// The last overlay of the design named so; 0 when none.
int adjacentoverlay(zdoc_tag* design) {
  const int count = getoverlaycount(design);
  int found = 0;
  char var[16];
  char text[kVarTextSize + 1];
  // The name of overlay 7 is read from O7N$. Overlays above number 100 are not looked at.
  for (int n = 1; n <= count && n <= 100; ++n) {
    std::snprintf(var, sizeof var, "O%dN$", n);
    if (gettextvarbyname(design, var, text) == 1 && std::strcmp(text, kAdjacentName) == 0) found = n;
  }
  clearmsg();
  return found;
}

// Copies of the cut rules (rule type 1) of ":L1" within the item ranges.
zitem* l1cutrules(zdoc_tag* layout, zitemtree* l1, const int (*ranges)[2], int count) {
  zseldata filter;
  iinitseldata_impl(&filter);
  makerulefilter(&filter, 1, false);
  zenviron env;
  initenviron(layout, l1, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, nullptr, 1, &s);
  if (s != nullptr) {
    s->refcount = 0;
    for (int k = 0; k < count && s->refcount < kSearchRefRanges; ++k) {
      // Reversed ranges must be dropped before the cast to 16 bits. For station 1 the caller's
      // first range is 0 to -1, which would turn into 0 to 65535 and let in the one-up's own
      // rules.
      if (ranges[k][0] > ranges[k][1]) continue;
      s->reffrom[s->refcount] = static_cast<uint16_t>(ranges[k][0]);
      s->refto[s->refcount] = static_cast<uint16_t>(ranges[k][1]);
      ++s->refcount;
    }
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    // Beziers are freed here, so curved cuts of that type count neither for the size of the one-up
    // nor among the neighbours.
    if (item->type == ITEM_LINE) appenditemtail(item, &head, &tail);
    else ideleteitem_impl(&item);
    item = nullptr;
  }
  idelseldata_impl(&filter);
  return head;
}

}  // namespace

// Shows the cuts of neighbouring one-ups in the design being edited, as an overlay in design
// coordinates. It answers 0 when there is no station, layout, layer or placement or when a search
// was broken off, and 1 otherwise, even if the overlay could not be made.
int iAddTempLayoutLayer(zdoc_tag* design, zview_tag* view) {
  if (design == nullptr) return 0;
  // The destructor calls isetcurrdocview with nulls on every way out after the design was made
  // current, so the early returns below need no call of their own.
  struct restore {
    ~restore() { isetcurrdocview(nullptr, nullptr); }
  };
  isetcurrdocview(design, view);
  restore after;
  const int h = design->editstation;
  zdoc_tag* layout = design->docchaintop;
  if (h <= 0 || layout == nullptr) return 0;
  zitemtree* l1 = layoutlayer(layout, ":L1");
  if (l1 == nullptr) return 0;
  zitemtree* entry = nullptr;
  finditembynum(l1, h, &entry);
  if (entry == nullptr || entry->header == nullptr || entry->header->placement == nullptr) return 0;
  const ztransform_tag placed = entry->header->placement->transform;
  const zsize_tag entryextent = entry->extent;
  // The rules of a one-up are found under its item number, so this range picks the cuts of the
  // edited one-up alone.
  const int own[1][2] = {{h, h}};
  zitem* cuts = l1cutrules(layout, l1, own, 1);
  if (!msgok()) {
    // A break stops the work before the neighbours are searched.
    idelitemlist_impl(&cuts);
    clearmsg();
    return 0;
  }
  zsize_tag e{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  if (cuts != nullptr) itemlistextent(cuts, &e);
  idelitemlist_impl(&cuts);
  // With no cuts found the extent is still the unset one, and the window is built from the extent
  // of the layer entry instead.
  if (e.xmin >= UNSETEXTENT) e = entryextent;
  // The margin is a percentage of the one-up's size, added on each side. A one-up from 0 to 200
  // with margin 20 gives f = 1.2 and a window from 200 - 240 = -40 to 0 + 240 = 240. Sizes below
  // 10 count as 10, so that a very small design still gets a window.
  const float f = 1.0f + design->adjacentmargin / 100.0f;
  const float w = std::fmax(10.0f, e.xmax - e.xmin), hh = std::fmax(10.0f, e.ymax - e.ymin);
  const zsize_tag window{e.xmax - f * w, e.xmin + f * w, e.ymax - f * hh, e.ymin + f * hh};
  // The numbers directly before and after the station are left out along with the station: for 100
  // the search takes 0 to 98 and 102 to 30001.
  const int others[2][2] = {{0, h - 2}, {h + 2, 30001}};
  zitem* found = l1cutrules(layout, l1, others, 2);
  if (!msgok()) {
    // Neighbours found only in part are not shown.
    idelitemlist_impl(&found);
    clearmsg();
    return 0;
  }
  zitem* near = nullptr;
  zitem* tail = nullptr;
  while (found != nullptr) {
    zitem* item = found;
    found = found->next;
    item->next = nullptr;
    if (icrossitem_impl(item, &window)) appenditemtail(item, &near, &tail);
    else ideleteitem_impl(&item);
  }
  setitemsrule(near, 0, 14);
  ztransform_tag back;
  // The inverse of the placement takes the neighbours from the layout into the design's
  // coordinates. With a plain shift of 300 along x, a line at 310 comes to 10. The items are
  // copies, so the layout does not change.
  inverttrans(placed.tx, placed.ty, placed.m11, placed.m12, placed.m21, placed.m22, &back);
  itransitemlist_impl(&back, near);
  int n = adjacentoverlay(design);
  zitemtree* overlay = nullptr;
  if (n > 0) {
    overlay = findoverlaysec(design, n);
    // An overlay left from an earlier call is emptied and used again, so that neighbours do not
    // pile up; the ancestors are updated because its contents are gone.
    if (overlay != nullptr) {
      freetreenode(overlay);
      updateancestors(overlay);
    }
  } else {
    n = icreateoverlay_impl(design, view, kAdjacentName, 0, 0);
    if (n <= 0) {
      idelitemlist_impl(&near);
      clearmsg();
      return 1;
    }
    // The item numbers are noted before the overlay is moved to the front, because
    // ifixplotitemnums_impl needs the earlier numbers to adjust the view's filter.
    int16_t numbers[kOverlaySlots] = {};
    igetovitemnums_impl(design, numbers);
    isetfirstoverlay_impl(design, n);
    if (view != nullptr) ifixplotitemnums_impl(design, numbers, &view->viewfilter);
    clearmsg();
    overlay = findoverlaysec(design, n);
  }
  if (overlay == nullptr) {
    idelitemlist_impl(&near);
    return 1;
  }
  zitemtree* u1 = newnamedtreenode("U1");
  addsectionnode(u1, "U1", 15000, overlay);
  // The section is looked up again after it was added, and the items go in only when it is really
  // found below the overlay.
  u1 = findsubsection(overlay, "U1");
  if (u1 != nullptr && near != nullptr) {
    insertitems(design, near, u1, 29900);
    // Once inserted, the items belong to the tree, and near is set to null so that the deletion
    // below does not free them. After a failure the list still belongs to this function and is
    // freed.
    if (!msgok()) idelitemlist_impl(&near);
    else near = nullptr;
  }
  idelitemlist_impl(&near);
  clearmsg();
  return 1;
}

// Removes the overlay of neighbours and ends the editing from a station. The view may be null; its
// filter is then not adjusted.
void closeadjacentlayer(zdoc_tag* design, zview_tag* view) {
  if (design == nullptr) return;
  const int n = adjacentoverlay(design);
  if (n > 0) {
    int16_t numbers[kOverlaySlots] = {};
    igetovitemnums_impl(design, numbers);
    pushdocview(design, view);
    int32_t order[kOverlaySlots + 1] = {};
    const int count = igetoverlayorder_impl(design, order);
    // The overlay is deleted by its place in the overlay order, not by its number: overlay 3 found
    // at order[1] gives position 1. Without a match the number itself is used.
    int position = n;
    for (int p = 0; p <= count && count > 0; ++p)
      if (order[p] == n) position = p;
    ideleteoverlay_impl(design, view, position);
    if (view != nullptr) ifixplotitemnums_impl(design, numbers, &view->viewfilter);
    popdocview();
    clearmsg();
  }
  // The station is cleared even when there was no overlay, so that iAddTempLayoutLayer answers 0
  // until a station is set again.
  design->editstation = 0;
}
