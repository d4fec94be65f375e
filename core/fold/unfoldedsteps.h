// Steps of the add-unfolded conversion that prepare the gathered items
// before faces are traced and finish each traced design: large arcs given
// straight ends, full circles halved, nearly straight curved folds made
// straight, notch folds given the rule's angle
// and faces that fell apart from the largest group pruned.
#pragma once

#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zitem;

// Large cut arcs take straight ends and full circles become two halves, so
// that the face tracer meets their ends where other lines run into them.
void prepareunfoldedcuts(std::vector<zitem*>* cuts);
// Rules drawn over one another (doubled, or overlapping along each other
// within 0.005) are taken once: the loop engine's overlap repair removes,
// trims or splits the covered ones (the higher rule yields). With names
// (parallel to the items) each item keeps its own, a piece split off an
// item takes the name of that item. The items keep their numbers.
void dropoverlappedrules(std::vector<zitem*>* items, std::vector<std::string>* names = nullptr);
// The notch items of the design, for the fold angles of the designs traced
// from it; none when it has no notch rules. The caller frees the list.
zitem* unfoldednotches(zdoc_tag* design);
// Nearly straight curved creases of the design's folds become one straight
// item each before the faces are traced; the others keep their kind.
void straightennearlystraightfolds(zfolddesign* d);
// The notch items of the design held for one conversion, freed with it.
struct zunfoldednotches {
  zitem* items = nullptr;
  zunfoldednotches() = default;
  zunfoldednotches(const zunfoldednotches&) = delete;
  zunfoldednotches& operator=(const zunfoldednotches&) = delete;
  ~zunfoldednotches();
};
// The design's notches (seen from its side, then moved by the transform)
// fold: a crease of rule 2 along each (along the chord of a notch arc of a
// radius below 50) joins the gathered creases, and the
// cuts the notch rule drew along it go.
void addnotchcreases(zdoc_tag* design, const ztransform_tag& place, std::vector<zitem*>* cuts,
                     std::vector<zitem*>* creases, std::vector<std::string>* names, zunfoldednotches* notches);
// A traced design finished: folds drawn by notch rules take the rule's
// angle and only the largest group of faces joined by folds stays.
void finishunfoldeddesign(zdoc_tag* design, const zitem* notches, zfolddesign* d);

// The new designs (the first one to the end of the list) that a glued link
// joins to another design take their place in a glue group; a group that
// only new designs form comes after the groups in use, its number above
// theirs. The groups are left as they are when no new design is glued.
// True when a new design is in a group afterwards.
bool numberglueparts(zdoc_tag* doc3d, zfolddesign* first);
