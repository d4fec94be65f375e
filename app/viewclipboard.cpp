// Copy, cut, delete and paste of a view. Every change to the design is a
// command line run through the view's geometry manager, so copies and
// pastes are logged and undone like any other command; the clipboard only
// carries the workspace block (made by the core streams), a picture and a
// bitmap for other programs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/corestreams.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "core/cmds/pastedistribution.h"
#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/fold/foldscene.h"
#include "core/func/sizecmds.h"
#include "core/mfg/loops.h"
#include "core/model/itemnumbers.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/ws/cmdlogclasses.h"
#include "iface/designpreviews.h"
#include "iface/designtools.h"
#include "iface/docvars.h"
#include "iface/editing.h"
#include "iface/images.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/plothelpers.h"
#include "iface/pointdrags.h"
#include "iface/printgraphics.h"
#include "iface/references.h"
#include "iface/selectionqueries.h"
#include "iface/state3d.h"
#include "iface/stdmenus.h"
#include "iface/viewpaint.h"
#include "iface/viewsettings.h"
#include "iface/workspace.h"
#include "korvid/context.h"
#include "korvid/dib.h"
#include "platform/base/resources.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/qtdc.h"
#include "ui/props/layernames.h"

namespace {

// Moves parts of a design between the view and the clipboard. Copying renders the selection, or
// the whole plot, to a bitmap by lending the view's window data to another device context, and
// hands the packed picture to CopyToClipboard. Pasting in a 2D document goes in two steps: the
// clipboard's block or image is first read into the document as a numbered paste section, then
// PasteLastSection places it with a command and selects a move tool. Design documents first try to
// spread the section over layers in PasteDistributed. Window data, current document and current
// view are shared state, so code that swaps them puts them back.
constexpr int kToolMove = 25526;
constexpr int kToolMoveOneUp = 25674;
constexpr const char* kClipboardWorkspace2 = "PlenorCAD Workspace 2";

void showstring(CKMView* view, uint32_t id) { ShowAppMessageBoxById(id, qb::kBoxOk, view->GetHwnd()); }

// The name of a layer the paste makes for a layer type.
uint32_t layernamestring(int type) {
  // Indexed by layer type. The two leading zeros are never returned, since the test below admits 2
  // to 25 only; type 11 gives 22222 and a type outside the range gives 22129. A new type needs
  // both a new entry and a wider bound.
  static const uint32_t kNames[] = {0,     0,     22130, 22131, 22132, 22133, 22134, 22135, 22136,
                                    22137, 22138, 22222, 22924, 24248, 24448, 24449, 24470, 24540,
                                    24542, 24684, 24685, 24686, 18595, 18596, 28155, 28156};
  return type >= 2 && type <= 25 ? kNames[type] : 22129;
}

// The extent of the selected items, or the plot's when nothing is.
CFRect selectionextent(CKMView* view) {
  zsize_tag extent{};
  CViewSelection* sel = view->GetViewSelection();
  icalcselitemsize(&extent, view->GetZDoc(), view->GetZView(), sel->IsEmpty() ? nullptr : sel->Record());
  clearmsg();
  // A minimum of 1e10 or more marks a box that nothing was added to, so the plot's size takes its
  // place.
  if (extent.xmin >= 1e10f || extent.ymin >= 1e10f) {
    extent = zsize_tag{};
    igetplotsize(view->GetZDoc(), view->GetZView(), &extent);
    clearmsg();
  }
  return CFRect(extent);
}

}  // namespace

// Turns a list of layer positions into flags by layer number. flags must have room for count + 1
// entries, as index count is written too. Positions start at 1: with order {4, 0, 2}, count 5 and
// the text "1 3 9", flags 4 and 2 are set, and 9 is passed over because the table has three
// entries. At most 100 words are read.
void ParseLayerList(uint8_t* flags, int count, const int* order, int ordercount, const std::string& text) {
  for (int i = 0; i <= count; ++i) flags[i] = 0;
  size_t p = text.find_first_not_of(' ');
  int taken = 0;
  while (p != std::string::npos && p < text.size() && taken < 100) {
    size_t e = text.find(' ', p);
    const std::string word = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
    if (word.empty()) break;
    char* end = nullptr;
    const long n = std::strtol(word.c_str(), &end, 10);
    ++taken;
    // Words that are no layer number of the order table are passed over.
    if (end != word.c_str() && n >= 1 && n <= ordercount) {
      const int layer = order[n - 1];
      // The order table's own value is checked as well, since it becomes an index into flags.
      if (layer >= 0 && layer <= count) flags[layer] = 1;
    }
    if (e == std::string::npos) break;
    p = e + 1;
  }
}

CCoord CKMView::ClientToWorld(int x, int y) const {
  return DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
}

bool CKMView::IsPasteAvailable() {
  return qb::desk::clipboardhas(qb::desk::kClipBitmap) || qb::desk::clipboardhas(kClipboardWorkspace) ||
         qb::desk::clipboardhas(kClipboardWorkspace2);
}

void CKMView::OnUpdateNeedsSelection(qb::desk::CommandUI& ui) { ui.enable(!GetViewSelection()->IsEmpty()); }
void CKMView::OnUpdatePaste(qb::desk::CommandUI& ui) { ui.enable(IsPasteAvailable()); }

// Draws into another device context by lending it the view's window data for the length of the
// call. right and bottom serve as the width and height, so the callers pass 0 for left and top.
// The items list stays the caller's and is not freed here.
void CKMView::RenderToDC(qb::DeviceContext* dc, int left, int top, int right, int bottom, zitem* items,
                         zitemtree* section) {
  zwnddata_tag* data = GetWndData();
  if (section == nullptr) {
    // The origin follows from the transform in force at this moment, so a caller that wants
    // another placement must set the transform before calling.
    const CCoord origin = WorldToDevice(CCoord(0, 0));
    data->originx = origin.x;
    data->originy = origin.y;
  }
  qb::DeviceContext* const saveddc = data->dc;
  const int32_t savedw = data->width, savedh = data->height;
  data->dc = dc;
  data->width = right;
  data->height = bottom;
  zdoc_tag* doc = GetZDoc();
  zview_tag* view = GetZView();
  if (dc != nullptr && view->workenv.document != nullptr && view->workenv.node != nullptr) {
    // The order is left, right, top, bottom, not that of a usual rectangle.
    const float area[4] = {static_cast<float>(left), static_cast<float>(right), static_cast<float>(top),
                           static_cast<float>(bottom)};
    if (section != nullptr) {
      // The section is what the view works on for this one drawing.
      const zenviron savedenv = view->workenv;
      view->workenv.node = section;
      ipaintarea(doc, view, data, 0, area, nullptr, nullptr, 1, 0);
      view->workenv = savedenv;
    } else {
      CViewSelection* sel = GetViewSelection();
      char reftext[kLastItemRefsSize + 1] = {};
      // The query also writes the picture's reference into reftext, from which a selection of its
      // own is built below; the items passed in are then not used.
      if (!sel->IsEmpty() && ihasonlyoneimage(doc, view, sel->Record()->refs, nullptr, reftext) == 1) {
        // A picture alone is drawn without what lies around it.
        clearmsg();
        zselection only{};
        isetselreftext(doc, view, &only, reftext);
        zitem* refs = nullptr;
        igetselitems(doc, view, &only, &refs);
        ipaintarea(doc, view, data, 0, area, refs, nullptr, 1, 0);
        // The list and the temporary selection were made here, so both are released here; the
        // selection is ended only if it received references.
        idelitemlist(&refs);
        if (only.refs != nullptr) endselection(&only, nullptr);
      } else {
        clearmsg();
        ipaintarea(doc, view, data, 0, area, items, nullptr, 1, 0);
      }
    }
    clearmsg();
  }
  // Reached on every path, also when nothing was drawn, so the window never keeps the borrowed
  // context.
  data->width = savedw;
  data->height = savedh;
  data->dc = saveddc;
}

// The picture of the extent drawn w x h pixels on a fresh bitmap through
// RenderToDC (the section when one is given), on the desktop's window colour
// or on white. The window transform is put back afterwards.
static qb::desk::bitmap renderpicture(CKMView* view, const CFRect& extent, int w, int h, zitemtree* section,
                                      bool windowcolour, zitem* items = nullptr) {
  // The lower bound keeps an empty extent from asking for a bitmap without pixels, the upper one
  // limits its memory.
  w = std::max(1, std::min(w, 8192)), h = std::max(1, std::min(h, 8192));
  zwnddata_tag* data = view->GetWndData();
  const ztransform_tag saved = data->transform;
  // A 3D picture's section is flat world geometry of its own, drawn
  // through the identity.
  if (section != nullptr) data->transform = ztransform_tag{0, 0, 1, 0, 0, 1};
  // The centre of the extent goes to the centre of the picture.
  CTransform2D t = CTransform2D::FromCore(data->transform);
  const CCoord c = t.Apply(extent.Center());
  // Pixels become transform units at 0.29 each. A picture 101 wide and 99 high has its centre at
  // (14.5, 14.5), because one is taken from the width and one added to the height.
  const CCoord target((static_cast<float>(w) - 1) * 0.29f / 2, (static_cast<float>(h) + 1) * 0.29f / 2);
  // Only the translation changes, by the distance from where the centre falls now to where it
  // should fall. The scale remains the view's, or the identity's for a section.
  data->transform.tx = target.x - c.x + data->transform.tx;
  data->transform.ty = target.y - c.y + data->transform.ty;
  auto bitmap = qb::desk::makebitmap(w, h, windowcolour ? qb::desk::windowcolour() : 0xFFFFFF);
  {
    // The inner block ends the device context before the bitmap is returned, so drawing on it is
    // finished by then.
    qb::desk::QtDC dc(bitmap);
    view->RenderToDC(&dc, 0, 0, w, h, items, section);
  }
  data->transform = saved;
  return bitmap;
}

// The extent as large in pixels as the view shows it: the selected items
// alone when there are any, not what else lies within their extent.
static qb::desk::bitmap renderextent(CKMView* view, const CFRect& extent, bool windowcolour, int* width,
                                     int* height) {
  // Taking the size from the device rectangle gives the copy the zoom of the view: the same item
  // copied at twice the scale has twice the pixels each way, up to 8192.
  const qb::winrect r = view->WorldToDeviceRect(extent);
  *width = std::max(1, std::min(r.right - r.left, 8192)), *height = std::max(1, std::min(r.bottom - r.top, 8192));
  zitem* items = nullptr;
  CViewSelection* sel = view->GetViewSelection();
  if (!view->Is3DView() && !sel->IsEmpty() && view->GetZDoc() != nullptr) {
    // The list belongs to this function and must last until the picture is drawn; it is freed
    // right after. A null list means no restriction to selected items.
    igetselitems(view->GetZDoc(), view->GetZView(), sel->Record(), &items);
    clearmsg();
  }
  qb::desk::bitmap bitmap = renderpicture(view, extent, *width, *height, nullptr, windowcolour, items);
  if (items != nullptr) idelitemlist(&items);
  return bitmap;
}

// A 3D view's picture: the flat paste section of what it shows, one pixel
// for every 0.29 of the section's extent and one more.
static qb::desk::bitmap render3dpicture(CKMView* view, zitemtree* section, int* width, int* height) {
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsize_tag box{};
  itransextent(&identity, &section->extent, &box);
  clearmsg();
  // The negated comparisons also catch values that are not numbers, which a plain less-than would
  // let through. A box reset to zero still yields a picture of one pixel.
  if (!(box.xmax >= box.xmin) || !(box.ymax >= box.ymin) || box.xmin >= 1e10f) box = zsize_tag{};
  // The sizes stay doubles until they are capped, because converting a huge extent to int first
  // could overflow. A width of 30 gives 1 + 103 = 104 pixels.
  const double wide = 1.0 + std::trunc((box.xmax - box.xmin) / 0.29f);
  const double high = 1.0 + std::trunc((box.ymax - box.ymin) / 0.29f);
  *width = static_cast<int>(std::min(wide, 8192.0)), *height = static_cast<int>(std::min(high, 8192.0));
  return renderpicture(view, CFRect(box), *width, *height, section, false);
}

// Returns an empty vector when no DIB can be made, which the callers take as a format to leave
// out. The DIB is owned here and deleted once packed.
static std::vector<uint8_t> pngofbitmap(const qb::desk::bitmap& bitmap) {
  zdevbitmap dev{bitmap.get(), 1, 32};
  zdibblock* dib = iBitmapToDIB(&dev, nullptr);
  clearmsg();
  if (dib == nullptr) return {};
  std::vector<uint8_t> png = qb::desk::dibtopng(dib->bytes);
  delete dib;
  return png;
}

void CKMView::OnEditCopy() {
  TakeContextMenuFlag();
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  CViewSelection* sel = GetViewSelection();
  // A single selected picture in a 2D view is copied as a bitmap instead, and OnCopyAsBitmap then
  // does the whole job, clipboard included.
  if (!Is3DView() && !sel->IsEmpty() && ihasonlyoneimage(doc, GetZView(), sel->Record()->refs, nullptr, nullptr) == 1) {
    clearmsg();
    OnCopyAsBitmap();
    return;
  }
  clearmsg();
  CWaitCursorScope wait;
  std::vector<qb::desk::clipformat> formats;
  // A 3D view with folded designs selected copies only its workspace block.
  const bool threed = Is3DView();
  const bool picture = !threed || iDesignSelIsEmpty(doc) != 0;
  clearmsg();
  if (picture) {
    int w = 0, h = 0;
    qb::desk::bitmap bitmap;
    if (threed) {
      // With no section the bitmap stays null and the picture is left out, while the copy itself
      // goes on.
      if (zitemtree* section = iMake3DPasteSec(doc, GetZView())) bitmap = render3dpicture(this, section, &w, &h);
      clearmsg();
    } else {
      bitmap = renderextent(this, selectionextent(this), false, &w, &h);
    }
    if (bitmap != nullptr) {
      const std::vector<uint8_t> png = pngofbitmap(bitmap);
      // Hundredths of a millimetre at the screen's 96 pixels an inch.
      std::vector<uint8_t> svg = qb::desk::svgofbitmap(png, w * 2540 / 96, h * 2540 / 96);
      if (!svg.empty()) formats.push_back({qb::desk::kClipPicture, std::move(svg)});
    }
  }
  CopyToClipboard(&formats);
  // The paste section lived only for the picture and the block.
  if (threed) iDelete3DPasteSec();
  clearmsg();
}

void CKMView::OnCopyAsBitmap() {
  TakeContextMenuFlag();
  if (GetZDoc() == nullptr) return;
  CWaitCursorScope wait;
  int w = 0, h = 0;
  // A bitmap draws the design's foreground in black until it is packed.
  int savedcolour = 0;
  isetbitmapcolors(&savedcolour);
  const qb::desk::bitmap bitmap = renderextent(this, selectionextent(this), true, &w, &h);
  std::vector<uint8_t> png = pngofbitmap(bitmap);
  // The saved colour goes back only after packing, since both the drawing and pngofbitmap depend
  // on the changed setting.
  iclearbitmapcolors(savedcolour);
  std::vector<qb::desk::clipformat> formats;
  if (!png.empty()) formats.push_back({qb::desk::kClipBitmap, std::move(png)});
  CopyToClipboard(&formats);
}

void CKMView::OnEditCut() {
  // Copy and delete each take the context menu flag. It is kept and put back in between so that
  // the delete meets the same state as the copy did.
  const int flag = contextmenu_;
  OnEditCopy();
  contextmenu_ = flag;
  OnEditDelete();
}

void CKMView::OnEditDelete() {
  CViewSelection* sel = GetViewSelection();
  // A selection holding items inside one-ups is refused with a message, before the flag is taken
  // or anything in the design is changed.
  if (!sel->IsEmpty() && ihasinconeupitems(sel->Record()->refs)) {
    clearmsg();
    showstring(this, 23043);
    return;
  }
  clearmsg();
  TakeContextMenuFlag();
  if (GetZDoc() == nullptr || sel->IsEmpty()) return;
  // The variables a parametric standard prompted for the deleted texts, and
  // the steps that placed them, go first; not for a selection too long to be
  // deleted, whose texts stay.
  if (CSelCommand probe(this); probe.Collect(sel, 1, 0, 0, false, false) != -1)
    ideletepromptedtextvars(GetZDoc(), sel->Record()->refs);
  clearmsg();
  CSelCommandBuilder builder;
  // A selection too long to be written is not deleted, and the user is told.
  if (builder.DeleteSelection(this) == -1) showstring(this, 24656);
  // Selecting the current tool again starts it afresh, now that the items it may have been working
  // with are gone.
  SelectTool(GetCurrentToolId());
}

// Makes the last item the selection and then starts the given tool on it. The tool is started even
// when there is no last item, with the selection cleared.
void CKMView::PasteAt(int toolid) {
  if (GetCurrentToolId() != kToolSelect) SelectTool(kToolSelect);
  CViewSelection* sel = GetViewSelection();
  sel->Clear(true);
  std::string refs(kLastItemRefsSize + 1, '\0');
  if (GetZDoc() == nullptr || igetlastitemrefs(GetZDoc(), refs.data()) <= 0 || refs[0] == '\0') {
    ClearSelection(true);
  } else {
    // One hint gathers the changes of the selection, so the views are updated once at the end.
    CKMPlotHint hint(this);
    sel->AddFromText(refs.c_str(), &hint);
    sel->AddFromText(std::string(), &hint);
    UpdateAllViews(&hint);
  }
  SelectTool(toolid);
}

void CKMView::OnEditPaste() {
  zdoc_tag* doc = GetZDoc();
  CKMDoc* kmdoc = GetDocument();
  if (doc == nullptr) return;
  CWaitCursorScope wait;
  (void)kmdoc;
  const bool threed = is3ddocument(doc);
  std::vector<uint8_t> bytes;
  // The paste point is the world position of the pixel (5, 5), close to the window's top left
  // corner, so it depends on the current scroll and zoom.
  const CCoord at = ClientToWorld(5, 5);
  if (threed) {
    if (!qb::desk::clipboardget("PlenorCAD 3D Workspace", &bytes)) return;
    CoreBlock block;
    block.bytes = std::move(bytes);
    int count = 0;
    // A 3D document ends here: zero means nothing was pasted, and otherwise the views are redrawn
    // without going through PasteLastSection.
    if (PasteClipboardBlock(doc, GetZView(), at.x, at.y, &block, std::string(), &count) == 0) return;
    UpdateAllViews(nullptr);
    return;
  }
  // Workspace blocks are tried before the bitmap, so that when the clipboard holds both, the
  // editable design wins over its image.
  if (qb::desk::clipboardget(kClipboardWorkspace, &bytes) || qb::desk::clipboardget(kClipboardWorkspace2, &bytes)) {
    std::vector<uint8_t> originbytes;
    // The origin is optional; when the clipboard has none, an empty text is passed on.
    qb::desk::clipboardget(kClipboardWorkspaceOrigin, &originbytes);
    CoreBlock block;
    block.bytes = std::move(bytes);
    int count = 0;
    const int r = PasteClipboardBlock(doc, GetZView(), at.x, at.y, &block,
                                      std::string(originbytes.begin(), originbytes.end()), &count);
    clearmsg();
    if (r == 0) return;
  } else if (qb::desk::clipboardget(qb::desk::kClipBitmap, &bytes)) {
    zdibblock dib;
    if (!qb::desk::imagetodib(bytes, &dib.bytes)) return;
    zdoc_tag* olddoc = getcurdoc();
    setcurdoc(doc);
    // The world length of one pixel sets the image's scale, so it comes in at the size it has on
    // the screen at the present zoom. The document made current for the call is put back before
    // the result is looked at.
    const int r = iGetDIBData(&dib, doc, at.ToCore(), DeviceToWorldLength(1.0));
    setcurdoc(olddoc);
    clearmsg();
    if (r != 1) return;
  } else {
    return;
  }
  // Both the block and the image have by now become a paste section of the document, which still
  // has to be placed.
  PasteLastSection();
}

void CKMView::PasteLastSection() {
  zdoc_tag* doc = GetZDoc();
  const int n = igetlastpasteitem(doc, GetZView());
  clearmsg();
  const std::string base = "paste " + std::to_string(n);
  CViewSelection* sel = GetViewSelection();
  // The kind must be read before the selection is cleared on the next line, as it decides which
  // way the section is pasted.
  const bool oneups = sel->Kind() == kLayoutSelectionKind;
  sel->Clear(true);
  if (oneups) {
    zselsummary summary{};
    if (iselectlastoneuppaste(sel->Record(), &summary) == 2) {
      clearmsg();
      showstring(this, 23589);
      return;
    }
    clearmsg();
    std::string text;
    sel->GetText(&text);
    if (text.empty()) {
      showstring(this, 23836);
      return;
    }
    // The references of the one-ups go into the command itself, giving for section 7 "paste 7
    // ITEMREF" and the references, so that replaying the command does not depend on what is
    // selected.
    Execute(base + " ITEMREF " + text, false, false, nullptr, true);
    SelectTool(kToolMoveOneUp);
    return;
  }
  CKMDoc* kmdoc = GetDocument();
  // True means the paste has been dealt with, also when it failed and was taken back; false leads
  // on to the plain paste of the whole section.
  if (kmdoc != nullptr && kmdoc->GetCoreKind() == kKindDesign && PasteDistributed(n)) return;
  if (IsInputBlocked()) return;
  GetGeometryMgr()->ExecuteItemCommandRecolor(base, 0);
  // The move tool works on the selection, so the pasted item is selected first.
  sel->SelectLastItem(true);
  SelectTool(kToolMove);
}

// Places the last section by command alone, leaving selection and tool as they are.
void CKMView::PasteLast() {
  zdoc_tag* doc = GetZDoc();
  if (doc == nullptr) return;
  const int n = igetlastpasteitem(doc, GetZView());
  clearmsg();
  char text[32];
  std::snprintf(text, sizeof text, "paste %d", n);
  GetGeometryMgr()->ExecuteItemCommand(text, 0);
}

// Pastes the last section group by group onto layers, creating those that are lacking. It returns
// false only before the undo bracket is opened, so the caller can still paste the plain way; from
// there on it returns true.
bool CKMView::PasteDistributed(int n) {
  zdoc_tag* doc = GetZDoc();
  zview_tag* view = GetZView();
  int allowed[kMaxDistGroups];
  // Every layer is allowed unless a current print item exists, whose own list then replaces these
  // ones.
  for (int& a : allowed) a = 1;
  zprintitem* items = nullptr;
  igetprintitems(doc, &items);
  if (items != nullptr) {
    if (zprintitem* current = ifindprintitemid(items, igetcurrentprintitemid(doc))) {
      int order[kMaxDistGroups] = {};
      const int count = igetoverlayorder(doc, order);
      uint8_t flags[kMaxDistGroups] = {};
      // The field has a fixed size and may be filled to its end, so the length is bounded by the
      // array and not by a terminator alone.
      std::string text(current->overlay, strnlen(current->overlay, sizeof current->overlay));
      // ParseLayerList writes one entry more than the count it is given, hence the size less one.
      // The order count is capped because the table holds no more than kMaxDistGroups entries.
      ParseLayerList(flags, kMaxDistGroups - 1, order, std::min(count, kMaxDistGroups), text);
      for (int i = 0; i < kMaxDistGroups; ++i) allowed[i] = flags[i];
    }
  }
  idelpritem(&items);
  clearmsg();
  const bool hasprintitems = igetnprintitems(doc) > 0;
  CKMDoc* kmdoc = GetDocument();
  const int currentlayer = kmdoc != nullptr ? kmdoc->GetCurrentLayer() : 0;
  auto record = std::make_unique<zpastedistribution>();
  std::memset(record.get(), 0, sizeof *record);
  if (iGetPasteDistribution(doc, 0, currentlayer, allowed, record.get()) != 1) {
    clearmsg();
    return false;
  }
  // The count is used as a loop bound over the record's groups, so it is held within 0 and the
  // array's size.
  const int count = std::max(0, std::min<int>(record->count, kMaxDistGroups));
  CViewSelection* sel = GetViewSelection();
  CKMPlotHint hint(this);
  sel->ClearInto(&hint);
  CGeometryMgr* g = GetGeometryMgr();
  // The new layers and all the pasted groups share one bracket, so a single undo takes back the
  // whole paste.
  g->BeginUndo(&hint);
  if (record->newoverlays > 0) {
    float curol = 0.0f;
    // The current layer is noted before layers are created and restored afterwards, in the core
    // variable as well as in the document.
    igetirealvar(doc, "CUROL", &curol);
    clearmsg();
    for (int i = 0; i < count; ++i) {
      zpastegroup& group = record->groups[i];
      if (group.newoverlay == 0) continue;
      std::string name(qb::res::string(layernamestring(group.classcode)));
      MakeUniqueLayerName(doc, view, name);
      clearmsg();
      const int made = icreateoverlay(doc, view, name.c_str(), group.classcode, 1);
      clearmsg();
      if (made < 0) {
        // A half-made paste would stay in the design: the bracket is closed
        // and the step taken back, leaving the design as it was.
        isetirealvar(doc, "CUROL", curol);
        if (kmdoc != nullptr) kmdoc->SetCurrentLayer(currentlayer);
        clearmsg();
        g->EndUndo(&hint);
        Undo(false, false, false);
        clearmsg();
        showstring(this, 18389);
        // True although nothing was pasted: the user has been told, and false would make the
        // caller paste the section a second way.
        return true;
      }
      // The number of the new layer is written back into the record, where the pasting loop below
      // picks it up.
      group.overlay = static_cast<int16_t>(made);
      if (hasprintitems) AddLayerToCurrentPrintItem(made);
    }
    isetirealvar(doc, "CUROL", curol);
    if (kmdoc != nullptr) kmdoc->SetCurrentLayer(currentlayer);
    clearmsg();
  }
  auto used = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view, used.get());
  clearmsg();
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    const zpastegroup& group = record->groups[i];
    const std::string section(group.name, strnlen(group.name, sizeof group.name));
    char reference[4096] = {};
    zdoc_tag* olddoc = getcurdoc();
    zview_tag* oldview = getcurview();
    setcurdoc(doc);
    setcurview(view);
    // The reference is asked for inside the loop, after the command of the group before has run,
    // so it reflects the items already pasted. The document and view are made current just for
    // this call.
    igetnextitemref(doc, view, group.overlay, 0, reference);
    setcurdoc(olddoc);
    setcurview(oldview);
    clearmsg();
    g->LogCommandChecked(&hint, "pasted " + std::to_string(n) + " section " + section + " ITEMREF " + reference);
    clearmsg();
    // Gathers the item just pasted into the selection, so the move tool at the end moves the
    // groups together.
    iAppendLastItemref(sel->Record());
    clearmsg();
    // A layer that was not shown is switched on, or the pasted items would not be seen. The range
    // test guards the index, and the table is written back once after the loop if it changed.
    if (group.overlay >= 0 && group.overlay < kOverlaySlots && used->shown[group.overlay] == 0) {
      used->shown[group.overlay] = 1;
      changed = true;
    }
  }
  if (changed) isetoverlaysused(doc, view, used.get());
  clearmsg();
  g->EndUndo(&hint);
  UpdateAllViews(&hint);
  SelectTool(kToolMove);
  return true;
}
