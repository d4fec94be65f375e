// Fold lines rebuilt from the outlines of the two faces they join, so that
// a fold follows its faces and has a vertex wherever another fold ends on it.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfold;
struct zfoldface;
struct zitem;

// The fold's items, side pieces and bend-edges mark from its faces'
// outlines; a fold that was excluded stays so when it is off a face.
void buildfoldline(zdoc_tag* doc, zfolddesign* design, zfold* fold);
// The fold-type items of the first face's outline that also lie on the
// second face's outline, turned to run in the fold's direction; none when
// there are none.
zitem* sharededgeitems(const zfold* fold);
// Each end moved onto the edge both faces agree on, when that lies near.
void snapfoldends(zfold* fold);
// Splits the fold's items where another fold of the design ends on them.
void splitatfoldends(zfolddesign* design, zfold* fold);
int foldlinerule(const zfold* fold);
// The side chain made to start at the fold's start and end at its end.
void alignsideends(zfold* fold, zitem* side);
// Every vertex of from lying within 0.02 of the chain splits the chain's
// item there.
void splitatvertices(const zitem* from, zitem* chain);
// Two items of a meeting at a vertex inside one item of b, and lying on
// it, become one; cut items along b take b's rule type; corners marked.
void mergeonchain(zitem* a, zitem* b);
// Where two fold items meet at a corner one of them becomes a cut.
void markfoldcorners(zitem* chain);
// False when no item of the fold lies within 0.05 of the face's outline.
bool checkfoldonface(const zfold* fold, const zfoldface* face);

// A copy of the outline without a repeated closing item, merged, and
// without short or out-and-back cut-ins.
zitem* cleanoutline(const zitem* outline);
// The connected runs of the chain that close on themselves are deleted.
void dropclosedparts(zitem** chain);
// The largest distance of an item's middle or end from the chord.
float chorddeviation(const zitem* chain);
// How far the chain's start and end tangents turn from its chord, summed.
float endturn(const zitem* chain);
