// What the die output gives the plots drawn over a layout: the areas of
// the die (closed outlines of the die board between its rules) and the
// blanking frame grid.
#pragma once

struct zdoc_tag;
struct zholesec;
struct zview_tag;
struct zoutdevice;
struct ztransform_tag;
struct zplotoptions;

// The die's areas as loop records (the caller's); their number.
int diesareas(zdoc_tag* doc, zholesec** areas);
// The blanking frame grid over the view.
void drawblankinggrid(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, int flag,
                      const zplotoptions* options, int a, int b);
