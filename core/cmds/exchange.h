// The drawing exchange writers, the device output and the CFF2 scan that
// the SAVe and SCANCFF2 verbs hand their work to.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zenviron;
struct zfont;
struct zvarpath;

// 0 when no export tuning of that name exists, else 1 or 2 as its form
// says; *valid tells whether it holds a line of eight settings whose last
// one is positive.
int dxftuningmode(const char* tuning, bool* valid);
int epsftuningmode(const char* tuning);
// The header information of a CFF2 file into the record variable.
void scancff2(const char* filename, zdoc_tag* doc, const zvarpath* record, bool layout);
// Writes the section in the exchange format of the number (0 GNC, 1 CFF2,
// 2 DDES2, 3 VDS1, 4 DXF, 5 EPSF, 6 the default format, 7 DDES3); -1 on
// failure.
int writeexchangefile(const zenviron* section, const char* filename, const char* comment, const char* tuning,
                      int format, bool inch, const ztransform_tag* transform, const char* dxfline,
                      bool dxfsettings);
// Output kinds 5 (Illustrator 3) and 6 (Illustrator 8) of the exchange
// writer; -1 when the file cannot be made.
int writeillustratorfile(const zenviron* section, const char* filename, const char* tuning, int kind,
                         const ztransform_tag* transform);
// QSVG (variant set) or plain SVG of the section. Texts whose own font the
// document does not hold are written in the given font (Arial without one).
int writeqsvgdoc(const zenviron* section, const char* filename, bool variant, const ztransform_tag* transform,
                 zfont* font = nullptr);
// The output command's SVG (qsvg clear) and RUXOSVG (qsvg set): the texts'
// font is the STYle keyword's, else the plotted view's inside a plot, else
// the default; a section without a document writes the current one. The
// writer's result (-1: the file cannot be made).
int outputsvgfile(const zenviron* section, const char* filename, bool qsvg, const ztransform_tag* transform);
// The document through the output drivers (mode 3 and 8 EPSF, 0 DXF).
void deviceoutput(zdoc_tag* doc, zview_tag* view, int mode, int filecode, const char* comment);
int writeelcedefile(zdoc_tag* doc, const zenviron* section, const char* filename);
