// A copy of a design's faces and folds kept by a 3D undo step, so that an
// edit which re-forms the design's faces can be taken back and done again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct z3dundostep;
struct zfoldmate;
struct zfoldjoint;

// A pair of mates to join again when a snapshot's mates come back: the
// mate and its partner (the partner only compared until it is found
// listed), with the plane map from the mate onto the partner.
struct zsnapshotpair {
  zfoldmate* mate = nullptr;
  zfoldmate* partner = nullptr;
  float transform[6] = {1, 0, 0, 1, 0, 0};
};

struct zdesignsnapshot {
  zfolddesign* design = nullptr;  // the live design (not owned)
  zfoldface* faces = nullptr;     // owned copies, meshes and display data cleared
  zfold* folds = nullptr;         // owned copies, chained through the master link
  int16_t baseface = 0;           // the base face's number among the copies, from 1
  std::string filename;
  // A snapshot taken with its mates trades them with the design's too: the
  // mates kept here are free (owned, on the kept faces and folds), their
  // pairs noted in pairs; those going out let go of their partners first.
  // Its joint records, on the kept folds and faces, trade with the
  // design's own too (those its pairs made go and come with the pairs).
  bool keepsmates = false;
  zfoldmate* mates = nullptr;
  zfoldjoint* joints = nullptr;
  std::vector<zsnapshotpair> pairs;
  // A copy's snapshot taken beside its master's, ahead of it in the step:
  // the copy is neither folded nor given sections here, as the master's
  // swap coming after refreshes every copy from the master's faces.
  bool followsmaster = false;
  // The design's mates let go ahead of the trade, with the pairs they were
  // joined in, which the trade then keeps for the way back.
  bool released = false;
  std::vector<zsnapshotpair> outgoing;
  zdesignsnapshot* next = nullptr;
  ~zdesignsnapshot();
};

// A copy of the design's faces (with their outlines, holes and inside
// lines) and folds (re-pointed at the copied faces by place, with their
// bends); with mates, copies of the design's mates too, on the copied faces
// and folds, with the pairs they are joined in, and of the joint records of
// its own folds and faces that no mate holds. None without a design.
zdesignsnapshot* makedesignsnapshot(zfolddesign* design, bool withmates = false);
// The open step takes a snapshot of the design unless it holds one of the
// design already, and only while the step records designs (state 1 or 2).
// True when the step holds one afterwards.
bool recorddesignsnapshot(zdoc_tag* doc, zfolddesign* design, bool withmates = false);
// The live design and the snapshot trade faces and folds, so that applying
// it again goes back the other way; the design's glue flaps, con-lines and
// links (and the links of other designs glued along its folds), the joint
// records naming its folds and faces and the mate folds made from its folds
// find their faces and folds again by number or place (a joint left
// without one of them goes), and the design is folded once more with its
// copies. With a snapshot that keeps mates, the design's mates let go of
// their partners and trade places with the kept ones, which join their
// pairs again (partners still listed and free) and close them as far as
// their rings go, without folding. False when the design is no longer
// listed.
bool swapdesignsnapshot(zdoc_tag* doc, zdesignsnapshot* snapshot);
// The designs of the chain's snapshots that keep mates let go of their
// partners before any of them trades, every pair noted first. Letting go
// folds a design with its copies again, so it must happen while master
// and copies still stand alike: done as each trades, a master letting go
// after its copy traded would give the copy's mates places on the
// master's outgoing faces.
void releasesnapshotmates(zdoc_tag* doc, zdesignsnapshot* first);
