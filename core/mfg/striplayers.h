// What the strip tooling gives the plots of a layout: the stripping regions
// of the view and the pictures of the rubber layers.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct zoutdevice;
struct ztransform_tag;
struct zplotoptions;

// Whether the document is a manufacturing document; builds the view's
// region list.
bool buildstripregions(zdoc_tag* doc, zview_tag* view);
// A rubber layer over the view: kind 1 RUBBER, 2 RLAYOUT, 3 RCOVER; the
// second form is drawn after the walk.
void drawrubberlayer(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                     const zplotoptions* options, int kind);
void drawrubberlayer2(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, int flag,
                      const zplotoptions* options, int a, int b, int kind);
