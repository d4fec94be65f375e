// Rubber strips of one region: the band between the outer outline O (at
// the rubber's offset from the rules) and the inner outline S (one rubber
// width further in) cut into closed pieces wherever the selection serving
// the rules changes, each piece closed from its stretch of O (rule type
// 220), the separators and its stretch of S (221).
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zrubbercontext;
struct zRubberParams;
struct zRubberType;
struct zRubberTypeSelect;

// O is consumed (freed or reused), S too. The traced rule chain is the
// chain O was offset from, given only for a region that was not split. The
// types are indexed by the selections' rubber type, typecount of them.
zitemgroup* buildRubberStrips(zdoc_tag* doc, const zRubberParams* params, const zRubberType* types, int typecount,
                              const zRubberTypeSelect* sels, int selcount, const float* table,
                              const zrubbercontext* layout, zitem* traced, float widthlimit, zitem** outer,
                              zitem* inner, int edgeclass, int edgekind);
void storeRubberPiece(const zRubberTypeSelect* sels, int selcount, zitem* piece, int selindex, int edgeclass,
                      int edgekind, zitemgroup** strips);

void alignNoRubberSides(zitem** outer, zitem** inner, float widthlimit);
void splitOuterGap(zitem** outer, zitem* inner);
void dropUnmatchedGaps(float widthlimit, zitem* outer, zitem* inner);
zitem* noRubberItems(const zitem* outer);
// The straight line from a to b meets the chain more than 0.02 from both
// of the line's ends.
bool crossesstrictly(zcoord_tag a, zcoord_tag b, const zitem* chain);
// The item of S (inner) with the code nearest to x (any code when
// negative) and its foot; when the line there crosses O (outer), the
// nearest within three times that distance whose line does not; failing
// that, for a given code, the nearest item of any code whose line does not
// cross O. None when no item qualifies.
zitem* findInnerPoint(const zitem* outer, zcoord_tag x, int code, zitem* inner, zcoord_tag* point, float* distance);
void trimShortConnectors(float length, zitem** piece);
// X, Y, Z consecutive items of the piece at the connector: when X and Z run
// opposite, both legs are shortened at Y's side and Y joins their ends.
void fitNoRubberEnd(zitem** piece, float h, const zitem* connector, bool start);
// Strips running out across a marked line of the layout are cut back
// there, 40 along the line.
void cutStripsAtMarkedLines(const zRubberTypeSelect* sels, int selcount, const zrubbercontext* layout,
                            zitemgroup** strips);
void joinPieceEnd(float separatorwidth, float connectorlength, zitem** piece, zitem* part);
