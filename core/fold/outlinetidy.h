// Before a 3D design is folded for the first time its faces and folds are
// brought into the shape the solver expects: outlines without rule data and
// stray detours, face lines without the ones that repeat the outline, every
// fold on the faces that meet along it and fitted to their outlines.
#pragma once

struct zdoc_tag;
struct zfold;
struct zfolddesign;

void tidyfoldfaces(zdoc_tag* doc, zfolddesign* design);
// Outline items lose their bridge data and their class.
void clearoutlinebridges(zfolddesign* design);
// Rule-14 face lines and face lines lying on a cut of the outline go.
void dropfacelinesonoutline(zdoc_tag* doc, zfolddesign* design);
// Short out-and-back runs of cut items (under 4 units and a tenth of the
// outline) are cut out of each outline.
void dropoutlinedetours(zdoc_tag* doc, zfolddesign* design);

// Services of the fold records and the fold model that the sequence calls.
void dropunattachedfolds(zfolddesign* design);
void dropemptyfolds(zfolddesign* design);
void orientfold(zfold* fold);
// The folds of the design joining the same two faces merged when they lie
// along one line (what named a merged fold then names the kept one), else
// settled so that one of each set drives the pose.
void settlesharedfolds(zdoc_tag* doc, zfolddesign* design);
// The fold a panel tool worked on, brought up to date after its panel was
// re-formed.
void updatepanelfold(zdoc_tag* doc, zfolddesign* design, zfold* fold);
