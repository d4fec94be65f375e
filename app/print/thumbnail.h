// A small window that shows a whole design fitted to its size, with up to
// three item lists highlighted over it in fixed colours (magenta, red,
// green): the 3D dialogs show a design and the faces or items in question
// in it. The failed-add variant also draws an owner view's selection.
#pragma once

#include "app/gwnd.h"
#include "core/geom/geomtypes.h"
#include "core/model/view.h"
#include "platform/qt/window.h"

class CKMView;
struct zitem;

class CThumbnailPlot : public qb::desk::Window, public CGWnd {
 public:
  // The document's core record; its view record copied from view when
  // given, else set up for the document's current plot.
  CThumbnailPlot(zdoc_tag* doc, CKMView* view);
  ~CThumbnailPlot() override;

  // Kind 1, 2 or 3 replaces that list by a copy of list (none: emptied);
  // kind 0 empties all three.
  virtual void SetHighlightList(const zitem* list, int kind);
  // Appends a copy of list to highlight list kind (1 to 3).
  virtual void AddHighlightList(const zitem* list, int kind);
  // Fits the design and the highlights into the window.
  virtual bool PrepareThumbnail();
  virtual void PaintThumbnail(qb::DeviceContext* dc);

  const zitem* HighlightList(int kind) const { return kind >= 1 && kind <= 3 ? lists_[kind - 1] : nullptr; }
  const zsize_tag& Extent() const { return extent_; }
  bool Prepared() const { return prepared_; }
  // The colour of highlight list kind.
  static qb::colorref HighlightColour(int kind);

  // ---- CGWnd
  CKMView* GetView() override { return nullptr; }
  CCadView* GetCadView() override { return nullptr; }
  qb::desk::Window* GetWindow() override { return exists() ? this : nullptr; }
  zdoc_tag* GetZDoc() override { return doc_; }
  zview_tag* GetZView() override { return &record_; }
  bool IsCloseUp() override { return false; }

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  virtual void DrawOver(qb::DeviceContext* dc) { (void)dc; }

 private:
  void changed();

  zdoc_tag* doc_;
  zview_tag record_{};
  zsize_tag extent_{0, 0, 0, 0};
  zitem* lists_[3] = {nullptr, nullptr, nullptr};
  bool prepared_ = false;
};

class CAddDesFailedPlot : public CThumbnailPlot {
 public:
  CAddDesFailedPlot(zdoc_tag* doc, CKMView* view);
  CKMView* ownerView = nullptr;

 protected:
  void DrawOver(qb::DeviceContext* dc) override;
};
