// The graphic window: every window that shows a design (document views,
// close-ups, small plot windows) owns the window data the core's plotting
// reads, converts between world coordinates and pixels (0.29 plot units a
// pixel, y down on the screen) and paints through the core. It also draws
// the overlays of a view (highlighted items, markers) with its own
// buffered poly-draw path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/worldtypes.h"
#include "korvid/screendraw.h"
#include "platform/base/dc.h"
#include "platform/base/winmsg.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;

namespace qb::desk {
class Window;
}

class CKMView;
class CCadView;

// Overlay lists a view or a tool keeps for its paint.
struct CCircleListNode {  // circles around the items
  qb::colorref color = 0;
  const zitem* items = nullptr;
  CCircleListNode* next = nullptr;
};
struct CPenListNode {  // the items in a pen of their own
  qb::colorref color = 0;
  const zitem* items = nullptr;
  CPenListNode* next = nullptr;
  int width = 1;
};
struct CPointSetNode {  // markers at points
  qb::colorref color = 0;
  int count = 0;
  const CCoord* points = nullptr;
  CPointSetNode* next = nullptr;
};
struct CTextEntry {  // a text (core code page) at a world point
  std::string text;
  float x = 0, y = 0;
  qb::colorref color = 0;
};

class CGWnd {
 public:
  CGWnd();
  virtual ~CGWnd();
  CGWnd(const CGWnd&) = delete;
  CGWnd& operator=(const CGWnd&) = delete;

  virtual void SetWindowSize(int width, int height);
  // Fits what the view shows into the window; with border, by the
  // close-up options' border percentage.
  virtual void ScaleToFit(zdoc_tag* doc, zview_tag* view, bool withborder);
  virtual void SetFlatPaint(int flat) { flatpaint_ = static_cast<uint8_t>(flat != 0); }
  int FlatPaint() const { return flatpaint_; }
  virtual zwnddata_tag* GetWndData() { return &wnddata_; }
  virtual CKMView* GetView() = 0;
  virtual CCadView* GetCadView() = 0;
  // Null once the window is gone.
  virtual qb::desk::Window* GetWindow() = 0;
  virtual zdoc_tag* GetZDoc() = 0;
  virtual zview_tag* GetZView() = 0;
  virtual bool IsCloseUp() = 0;
  virtual void SetPaintSelection(void* selection) { paintselection_ = selection; }
  // A window whose plot transform follows a camera (a folded model's view)
  // has it brought up to date before every conversion.
  virtual bool TransformFollowsCamera() const { return false; }

  // ---- world and device
  CCoord WorldToDevice(const CCoord& world) const;
  void WorldToDeviceD(double x, double y, double* outx, double* outy) const;
  qb::winrect WorldToDeviceRect(const CFRect& world) const;
  float WorldToDeviceLength(double length) const;
  CCoord DeviceToWorld(const CCoord& device) const;
  void DeviceToWorldD(double x, double y, double* outx, double* outy) const;
  float DeviceToWorldLength(double pixels) const;

  // ---- painting
  // Paints the document through the core into dc; area in device pixels
  // (null: the context's clip box).
  void Paint(qb::DeviceContext* dc, const qb::winrect* area = nullptr);
  // The window's paint: the document, then the overlays.
  void OnPaint();
  // The overlays of the view's item lists, in the paint's order: circle and
  // pen lists, the tool lists with their end marks, the magenta, green and
  // list-colour lists, the markers and the point sets. Without the tool
  // lists only those a redraw hint always repaints: list 12, the circle and
  // pen lists, the markers and the point sets.
  void DrawViewLists(qb::DeviceContext* dc, bool toollists = true);
  int LastPaintResult() const { return lastpaint_; }
  void SetBackgroundColor(qb::colorref color);
  qb::colorref BackgroundColor() const { return background_; }
  bool EraseBackground(qb::DeviceContext* dc);

  // ---- overlays (the current pen of dc unless a colour is given)
  void DrawHints(qb::DeviceContext* dc, const zitem* list, bool continuous);
  void DrawItemsInColor(qb::DeviceContext* dc, const zitem* list, qb::colorref color);
  void DrawItemsMagenta(qb::DeviceContext* dc, const zitem* list);
  void DrawItemsWithEndMarks(qb::DeviceContext* dc, const zitem* list);
  void DrawMarkers(qb::DeviceContext* dc, const std::vector<CCoord>& points);
  void DrawEndMarkLists(qb::DeviceContext* dc, const zitem* list, const zitem* starts, const zitem* ends);
  void DrawCircleLists(qb::DeviceContext* dc, const CCircleListNode* nodes);
  void DrawPenLists(qb::DeviceContext* dc, const CPenListNode* nodes);
  void DrawPointSets(qb::DeviceContext* dc, const CPointSetNode* nodes);
  void DrawTexts(qb::DeviceContext* dc, const std::vector<CTextEntry>& texts);
  // Outlines of a fill list: lines and Beziers outlined in blue; otherwise
  // each outline (opened by a section item of code 10) filled, section
  // lists in the window's fill colour, others in blue.
  void DrawFillList(qb::DeviceContext* dc, const zitem* list, qb::colorref colour = 0xFF0000);
  // The fill list of the view (its list 13), in the view's preview colour.
  void DrawFillList(qb::DeviceContext* dc);
  // The view's highlighted extents and their grips plotted by the core over
  // the paint area (null: the context's clip box), masked into what is shown.
  void DrawExtraItems(qb::DeviceContext* dc, const qb::winrect* area = nullptr);
  // Runs of other items by DrawHints; each text item inverted, so that
  // drawing the list twice leaves the picture as it was.
  void DrawItemsWithText(qb::DeviceContext* dc, const zitem* list);
  void SetFillColor(qb::colorref color) { fill_ = color; }
  qb::colorref FillColor() const { return fill_; }
  // The font of the window's overlay texts.
  static qb::dcfont OverlayFont();

  // The buffered poly-draw path shared by every window.
  static void PolyMoveTo(qb::DeviceContext* dc, int x, int y);
  static void PolyLineTo(qb::DeviceContext* dc, int x, int y);
  static void FlushPolyDraw(qb::DeviceContext* dc);
  static constexpr int kPolyBufferSize = 3997;

  // The end points of the infinite line through the device point at the
  // angle, clipped to (0, 0)-(right, bottom).
  static void ClipLineToRect(float angle, const CCoord& point, int bottom, int right, int* x1, int* y1, int* x2,
                             int* y2);
  // The points where the circle crosses the sides of the rectangle, by
  // their angle about the centre (device space); false when it misses.
  static bool CircleRectCrossings(int cx, int cy, float radius, const qb::winrect& rect, qb::dcpoint* out,
                                  int* count);
  // How many straight segments an arc of pixel radius r and the sweep takes.
  static int ArcSegments(int r, float sweep);

 protected:
  // Mutable: the conversions of a camera-driven window refresh its
  // transform first.
  mutable zwnddata_tag wnddata_{};

 private:
  void refreshtransform() const;
  void drawarc(qb::DeviceContext* dc, const zgeomline& g, bool& needmove, bool continuous);
  void drawcircle6(qb::DeviceContext* dc, const CCoord& world);
  void drawbezier(qb::DeviceContext* dc, const zitem* item, bool& needmove, bool continuous);
  void drawinvertedtext(qb::DeviceContext* dc, const zitem* text);

  qb::colorref background_ = 0xFFFFFF;
  qb::colorref fill_ = 0xFF0000;
  int lastpaint_ = 0;
  void* paintselection_ = nullptr;
  uint8_t flatpaint_ = 0;
};
