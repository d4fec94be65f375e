// A view's document seen from the front end's small helpers: its print
// items, the overlays a print item shows, and which overlays the view
// shows when the design is turned between the inside and the outside of
// the board.
#pragma once

class CCadView;
struct zdoc_tag;
struct zview_tag;
struct zprintitem;

// Positions a print item can list.
constexpr int kPrintItemOverlayPositions = 100;

class CCadViewContext {
 public:
  explicit CCadViewContext(CCadView* owner);

  // Frees the list given, fetches the document's print items into it; the
  // current id is 0 without items.
  int ListPrintItems(int* currentid, zprintitem** list);
  // The overlay positions (0 to highest) the print item of the id lists,
  // at most kPrintItemOverlayPositions of them; positions zero-filled first.
  static void GetPrintItemOverlays(zprintitem* list, int highest, int id, int* positions, int* count);
  // Called after the design side flipped (inside true when it became the
  // inside): each layer group shown for the side left is shown for the
  // other side instead, and the current overlay follows its group.
  void SwitchOverlaySide(bool toinside);
  // The length of the view's selected rules, in inches when the view's unit
  // factor exceeds 1 by more than 0.005, else in millimetres; 0 with
  // nothing selected.
  float GetSelectedLength();

 private:
  zdoc_tag* doc_;
  zview_tag* view_;
  CCadView* owner_;
};
