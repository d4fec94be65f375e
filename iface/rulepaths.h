// Exported services of rule paths: the paths along which steel rule is
// routed (sub-sections of ":RULEPATH:RULE", one per path, a path named by
// its item number there), their bridges, pits, tabs, lead holes, marks and
// wrap points. A question about a design without a rule path layer gets an
// empty answer, not a message.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/mfg/rulelength.h"
#include "core/mfg/rulepathlayer.h"
#include "core/mfg/rulepathmake.h"
#include "core/model/doc.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zselitemref;
struct zplothints;


constexpr int kMaxRulePathItems = 2900;


// Item numbers of the paths of ":RULEPATH:RULE" in ascending order (at
// most 2,900); how many were written.
int igetrulepathitemnums(zdoc_tag* doc, int16_t* numbers);
// Each distinct rule type the paths carry (of each path that of its last
// item with a positive type, paths in number order); how many.
int igetrulepathtypes(zdoc_tag* doc, int16_t* types);
// The section name of a path up to its first blank (at most 10 characters
// and a terminator); its length, 0 and an empty name when it is missing.
int igetrulepathsecname(zdoc_tag* doc, int path, char* name);
// Centre positions of a path's bridges along it from its start (items in
// number order); a position is kept while fewer than max are and when it
// lies more than 0.005 beyond the one kept before; how many were kept.
int igetrulepathbridges(zdoc_tag* doc, int path, int max, float* positions);
// The number of a path's bridges (one straddling a joint counted once) and
// the common width of its first bridged item; -1 without the rule path
// layer or the path.
int igetrulepathbriwidth(zdoc_tag* doc, int path, float* width);
// The rule type and subtype of the path's first item and its bridge count
// and width as igetrulepathbriwidth gives them; 1, or 0 when the path or
// its items are missing (-1 and 0 then).
int igetrulepathattrs(zdoc_tag* doc, int path, int16_t* ruletype, int16_t* subtype, int16_t* count, float* width);
// Every bridge of the path (and of its congruent paths when congruent is
// set) gets the width, with undo. 1 done, 0 without the rule path layer
// or the path.
int isetrulepathbriwidth(zdoc_tag* doc, int path, float width, float unused, int congruent);
// The path (and its congruent paths) loses its start marker and bridges
// and gets up to number bridges, one at a time on the line whose spacing
// stays widest while it keeps 1.25 widths; a width of 0 or more replaces
// the current width. 1 done, 0 without the rule path layer or the path.
int isetrulepathbrinumber(zdoc_tag* doc, int path, int number, float width, float unused, int congruent);
// One centred bridge on the longest item of the path (and on the item at
// the same place of each congruent path), of the given width when above 0,
// else the settings' width for the item's length; nothing in pitch mode or
// when the width is 0 or above 0.8 of the item. The number of paths found.
int iaddonebridgerulepath(zdoc_tag* doc, int path, const zpathbritune* settings, float width, float unused,
                          int congruent);
// The other paths of the same shape (within 0.0254, turned or mirrored
// ones too): their item numbers into numbers and a copy of each one's items
// appended to *list; how many.
int irulepathcongruence(zdoc_tag* doc, int path, int16_t* numbers, zitem** list);
// A copy of the items of the path and, with all set, of every path of its
// shape appended to *list; how many paths were copied.
int irulepathcongruence1(zdoc_tag* doc, int path, int all, zitem** list);
// The parameters (defaults for missing variables); 1 when "MKLEN" exists.
int igetrulepathparams(zdoc_tag* doc, zrulepathparams* params);
// All twelve variables written; 1 when the last was stored.
int isetrulepathparams(zdoc_tag* doc, const zrulepathparams* params);
// The rule type of the first item of the path the reference names (its
// item is the path's section), 0 without one; the item's subtype into
// *subtype, -1 without one.
int igetrulepathlinetype(const zselitemref* path, int16_t* subtype);
// Rule type, subtype and pointage of every item of the path (and of its
// congruent paths), with undo; the number of paths changed.
int isetrulepathtype(zdoc_tag* doc, int path, int ruletype, int subtype, int pointage, int congruent);
// The hints emptied and given the extent of the path and of each path of
// its shape; how many.
int irulepathplothints(zdoc_tag* doc, int path, int unused, zplothints* hints);
// The item numbers of the paths that the entries of the rule section
// select (nothing below a path is looked at), ascending, into paths (at
// most 2,900); their number into *count.
void igetrulepathlist(zdoc_tag* doc, zview_tag* view, const zselitemref* rules, int16_t* paths, int* count);

// Deletes the path (and, with repeat set, every path of its shape), with
// undo; how many paths were deleted.
int ideleteRulepath(zdoc_tag* doc, int path, int repeat);

// The number (from 1) of the line's bridge, or nick, whose centre lies
// nearest the point (the first of equals) and that centre; 0, the point
// untouched, for an item without them or of another type.
int igetnearestbridge(const zitem* item, const zcoord_tag* point, zcoord_tag* found);
int igetnearestnick(const zitem* item, const zcoord_tag* point, zcoord_tag* found);
// Where the rule would be split for a new bridge (nick) of the width at the
// point, projected onto it first: the gap code with both positions, -1 when
// it does not fit, 0 when the rule needs no split.
int iGetAddBridgeSplitPos(const zitem* item, zcoord_tag point, float width, zcoord_tag* position1,
                          zcoord_tag* position2);
int iGetAddNickSplitPos(const zitem* item, zcoord_tag point, float width, zcoord_tag* position1,
                        zcoord_tag* position2);

// The distinct rules of the layers "L1", "DIE" and "STRIP" of the working
// section (sections of classes 3 to 999 and included designs not entered),
// sorted by base type (1, 93, 94, 96, 218 first), pointage, code and
// subtype; how many, or -1 when more than capacity were found (the first
// ones are written).
int igetruletypedata(zdoc_tag* doc, int capacity, zruletypedata* out);

// The path's bridge whose centre lies nearest the point: its centre and
// its item's width; its number (from 1) when the point lies within the
// tolerance of the bridge's stretch of the path, else 0 (0 and width 0
// without bridges).
int inearestrulepathbridge(zdoc_tag* doc, int path, const zcoord_tag* point, float tolerance, zcoord_tag* found,
                           float* width);
// Deletes the bridge nearest the point from the path (and, with congruent
// set, the bridge at the same place of each path of its shape; a bridge
// over a joint from both items), with undo; 1 when one went.
int ideleterulepathbridge(zdoc_tag* doc, int path, const zcoord_tag* point, int congruent);

// The direction (radians) of the path where the point projects onto it,
// the foot point written; 0 without the path.
float itangentangleonpath(zdoc_tag* doc, int path, const zcoord_tag* point, zcoord_tag* foot);

// Pits and tabs of a path on the pitch grid along the bent rule: none in
// mode 0 (0, outline none). The tooth-centre property: both outputs -1 in
// mode 0, untouched without the path or its items; over a selection of
// paths the common value, -1 where they differ.
int igetrulepathnpits(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch);
int igetrulepathpitpos(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch, int pit,
                       zcoord_tag* point, float* angle);
int igetrulepathntabs(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch);
zitem* igetrulepathtaboutline(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch, int tab,
                              float band);
int igettoothcenterproperty1(zdoc_tag* doc, int path, const zpathbritune* settings, int16_t* startkind,
                             int16_t* tooth);
int igettoothcenterproperty(zdoc_tag* doc, const zselitemref* selection, const zpathbritune* settings, int16_t* startkind,
                            int16_t* tooth);

// The path's first start and last end with its directions there (radians);
// 1 and the start marker's point with the path's direction there when the
// path has a marker, else 0 (the marker outputs untouched).
int igetbridgestartpos(zdoc_tag* doc, int path, zcoord_tag* start, zcoord_tag* end, zcoord_tag* marker,
                       float* startangle, float* endangle, float* markerangle);

// ---- making, joining, splitting and bridging of paths
// The die rules of the design (or the selection) made into rule paths by
// the rule map (one entry per rule type data entry, at most 40).
void imakerulepathlayer(zdoc_tag* doc, zview_tag* view, int alternate, int datacount, const zruletypedata* data,
                        const zrulemapentry* map, int mapcount, const zrulepathparams* params,
                        const zselitemref* selection);
// The second path joined onto the first (and their copies), bridged again;
// 1, 0 when they are missing or do not meet.
int ijoinrulepaths(zdoc_tag* doc, int first, int second, const zpathbritune* settings, float stretch, int congruent);
// The path (and its copies) split at the point: kind 1 the clearance from
// the nearest corner, 2 the middle of the item under the point, else at
// the point; the number of new paths, the given one's new reference into
// newpath (40 bytes).
int isplitrulepath(zdoc_tag* doc, int path, const zcoord_tag* point, int kind, float clearance,
                   const zpathbritune* settings, float stretch, int congruent, char* newpath);
// Bridging of rule paths (an automatic start, congruent paths alike): the
// selected paths, every path with an item of the rule type, one path (and,
// with congruent set, its copies). The number of paths bridged, 0 when none
// was found.
int ibridgerulepaths(zdoc_tag* doc, const zpathbritune* settings, float stretch, float unused,
                     const zselitemref* paths);
int ibridgerulepathstype(zdoc_tag* doc, const zpathbritune* settings, float stretch, float unused, int ruletype);
int irebridgerulepath(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch, int congruent);
// One bridge for each waste hole bounded by rule paths without one (paths
// whose rule type is among codes, by that code's record); the bridges set.
int iBridgeRulePathHoles(zdoc_tag* doc, const int16_t* codes, const zpathbritune* records, int count);
// The worst bridge rating of "DIE" and "RULEPATH" items (3 over 100
// bridges, 2 over 20 nicks, 1 a negative extent), the kind of the worst
// item's layer and copies of the worst items; with fix set their bridges
// are cleared instead.
int iCheckRulePathBridges(zdoc_tag* doc, int fix, int16_t* kind, zitem** items);
// A bridge added where the point projects onto the path, or the nearest
// bridge moved there: 0 nothing, 1 added, 2 moved, 3 no room.
int iaddrulepathbridge(zdoc_tag* doc, int path, const zcoord_tag* point, const zpathbritune* settings, float stretch,
                       int congruent);
int ialignrulepathbridge(zdoc_tag* doc, int path, int congruent, const zpathbritune* settings, float stretch,
                         const zcoord_tag* target, const zcoord_tag* bridge);
// Band outlines (the caller frees them) around the bridge the point would
// get, and around the bridge of that number (from 1); none when there is
// no such place.
zitem* inearestbridgeoutline(zdoc_tag* doc, int path, const zcoord_tag* point, const zpathbritune* settings,
                             float stretch, float width, float band);
zitem* igetbridgeoutline(zdoc_tag* doc, int path, int bridge, float band);
// The start marker of the path (and of its copies) moved to the point's
// foot on it, then all bridged from their markers; 0 when the path is
// missing or the point has no foot on it.
int isetbridgestartpos(zdoc_tag* doc, const zcoord_tag* point, const zpathbritune* settings, float stretch,
                       int congruent, int path);
// Lead holes (reference texts: a path's section, a hole as its section with
// the item number in brackets); the hints get what was drawn or removed.
// Adding: nonzero when the path changed or the hole lies off it.
int iaddleadhole(zdoc_tag* doc, const char* path, const zcoord_tag* centre, float diameter, int16_t code,
                 zplothints* hints);
int ideleteleadhole(zdoc_tag* doc, const char* hole, zplothints* hints);
int ireverseleadhole(zdoc_tag* doc, const char* path, zplothints* hints);
// The path's item nearest the point (a copy the caller frees) and the foot.
int idragleadhole(zdoc_tag* doc, const char* path, const zcoord_tag* point, zitem** nearest, zcoord_tag* foot);
// Marks on rule paths: the mark of the shape and size snapped onto the
// path (the caller frees it, none when the point is far), and the mark
// stored in the rule path layer (the list belongs to the document then).
bool iaddRulepathMark(zdoc_tag* doc, zview_tag* view, zitem* items);
zitem* isnapRulepathMarkPos(zdoc_tag* doc, zview_tag* view, int unused, int path, const zcoord_tag* point,
                            float tolerance, const zpathbritune* settings, int shape, float size);
// Wrap paths near the point: 0 none, 1 a single path, 2 a pair (a closed
// path as both); the partner of a given first path (2 or 0).
int igetFirstWrapPath(zdoc_tag* doc, const zcoord_tag* point, float tolerance, int16_t* first, int16_t* second);
int igetSecondWrapPath(zdoc_tag* doc, const zcoord_tag* point, float tolerance, int first, int16_t* second);
// Snap positions along the wrap loop; -1 when the paths do not meet.
int igetWrapSnapPositions(zdoc_tag* doc, int first, int second, float enddistance, int capacity, zcoord_tag* points,
                          float* angles);
// The wrap marker at the snapped cursor (the caller frees it), none when
// nothing lies near.
zitem* iSnapWrapPos(zdoc_tag* doc, zview_tag* view, const ztransform_tag* viewtransform, int first, int second,
                    float tolerance, float enddistance, const zcoord_tag* cursor, const zpathbritune* first_settings,
                    const zpathbritune* second_settings, float stretch, zcoord_tag* snapped);
// The wrap point moved to the point: 0 nothing, 1 a closed path restarted,
// 2 a pair changed, 3 / 4 the first / second path emptied and deleted.
int iChangeWrapPoint(zdoc_tag* doc, zview_tag* view, int first, int second, const zcoord_tag* point,
                     const zpathbritune* first_settings, const zpathbritune* second_settings, float stretch,
                     int congruent);
// The nick nearest to the point within the radius on the view's rules:
// its 1-based number on its rule (0 none), its centre, the rule's reference
// text (4,096 bytes) and 1 for an arc.
int igetnearestnick2(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float radius, zcoord_tag* nick, char* text,
                     int* arc);
