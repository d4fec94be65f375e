// Crease selection for counter work: which rules of a design are creases,
// which are the cuts a crease end keeps clear of, and how the creases are
// cut up into chains that each get one channel.
#pragma once

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zitemtree;
struct zitemgroup;
struct zseldata;
struct zcounterparams;
struct zlaserprocesserrors;

// A design embedded in another document.
bool isembeddeddesign(const zdoc_tag* doc);
// The rules of the environment of the generic types (classes "0..2,100.."),
// limited to the item-number layers of the filter when one is given, else,
// for a design that is not embedded, to the layers the current view shows:
// line and arc items, and Beziers when asked for. Copies. With classes set,
// a given filter's class ranges take the place of the default classes.
zitem* collectrulesbyset(const zseldata* filter, const zenviron* env, const char* types, bool beziers,
                         bool classes = false);
// The obstacle tree of a document: with flag 1 its cuts (for an embedded
// design perforations too, otherwise the strip, carrier and chop rules),
// with flag 0 its existing channel outlines; copies of type 1, Beziers as
// lines and arcs. The caller owns it.
zitemtree* obstacletree(zdoc_tag* doc, int flag);
// The crease chains of the environment: split at bends, joined end to end,
// short ones dropped, split where cuts or crossing creases meet them. With
// a second list the chains with the grain (type 100) go to the first and
// those across (101) to the second; without it all go to the first. In
// checking mode creases crossing or lying along one another are filed in
// the error report (code 29, their markers), a split inside an item of the
// design too (code 30, a cross marking the point), and when anything is
// filed no chains are returned.
void selectcreases(const zenviron* env, zdoc_tag* doc, float jointolerance, zitemtree* cuts, float overlaptolerance,
                   float minimumlength, const zcounterparams* params, zitemgroup** first, zitemgroup** second,
                   bool checking = false, zlaserprocesserrors* errors = nullptr);
// The crease pieces of combination rules, trimmed at their inner ends.
zitem* combinationcreasepieces(zdoc_tag* doc, const zcounterparams* params, zitem* list);
