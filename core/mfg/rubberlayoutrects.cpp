/*
 * Derives rectangles from extents stored in the layout record; a null record yields an inverted,
 * empty one.
 */
#include "core/mfg/rubberlayoutrects.h"

#include "core/mfg/rubbercontext.h"

namespace {

// Strict comparison, so a zero-width or zero-height extent still counts as present.
bool isempty(const zsize_tag& e) { return e.xmin > e.xmax || e.ymin > e.ymax; }
constexpr zsize_tag kEmpty{1e11f, -1e11f, 1e11f, -1e11f};

}  // namespace

void rubberworkrect(const zrubbercontext* layout, zsize_tag* rect) {
  *rect = kEmpty;
  if (layout == nullptr) return;
  const zsize_tag& l = layout->layoutextent;
  // The sheet extent is copied ungrown and unchecked, so the result can still be empty.
  if (layout->oneuppresent != 0 && !isempty(l))
    *rect = zsize_tag{l.xmin - 2, l.xmax + 2, l.ymin - 2, l.ymax + 2};
  else
    *rect = layout->sheetextent;
}

void rubbersecondextent(const zrubbercontext* layout, zsize_tag* extent) {
  *extent = layout != nullptr ? layout->toolextent : kEmpty;
}

void rubbergripperband(const zrubbercontext* layout, zsize_tag* band) {
  *band = kEmpty;
  // X comes from the working extent, y from the layout's: work x 0 to 500 and layout bottom 100
  // give x -30 to 530, y 60 to 100.
  if (layout == nullptr || isempty(layout->workextent) || isempty(layout->layoutextent)) return;
  *band = zsize_tag{layout->workextent.xmin - 30, layout->workextent.xmax + 30, layout->layoutextent.ymin - 40,
                    layout->layoutextent.ymin};
}
