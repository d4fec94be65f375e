// The style of a carton end: its four closure panels, each examined in a
// frame of its own (origin at its hinge's middle, +x along its outline
// there), are matched against polygon templates scaled from the panels' own
// widths and depths; the style found decides how the flaps are made to
// flex so that they pass one another when the end is closed.
#pragma once

#include "core/fold/storedclosures.h"
#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zitem;
struct zclosurepanel;
struct z3dundostep;

constexpr int kMaxTemplatePoints = 8;

// The matched outline points of one panel (one per template vertex).
struct zmatchedpoints {
  zcoord_tag points[kMaxTemplatePoints] = {};
  int count = 0;
};

// The style 1 to 7 of the four panels, 0 for none (count other than 4,
// a panel without hinge or outline). mode 0 only recognises; 1 flexes the
// flap faces there are; 2 first splits each panel into a base and a flap.
// With entries the panels' combined outlines are examined, else their own.
int recogniseclosure(zdoc_tag* doc, zclosurereq* requests, int count, int mode, bool recordundo,
                     zclosurepanel* entries);
// 1 when the outline (in its panel frame) fits the template: every vertex
// met within its tolerance and every edge straight, cut or shaped as coded.
int matchpaneltemplate(const zitem* outline, bool mirrored, float caliper, const zcoord_tag* vertices,
                       const char* vertexcodes, const char* edgecodes, zmatchedpoints* matched);
// The last fold of the master list bordering the face that is neither a
// nor b.
zfold* otherfoldofface(const zfolddesign* design, const zfoldface* face, const zfold* a, const zfold* b);
// The face's flex noted in the undo step (a face without one as flat).
void pushflexundo(z3dundostep* undo, zfolddesign* design, zfoldface* face);
// The frame of a panel: x along the outline where it passes the hinge's
// middle, origin there. False when the panel has no hinge or outline.
bool panelframe(const zitem* outline, const zfold* hinge, ztransform_tag* frame);
