// The partner search of the panel tool: for an edge picked on one face,
// whether another face meets it along that edge (at an angle or in the
// same plane), and how the two edges then pair up.
#pragma once

// A face that meets the picked edge.
struct zpanelpartner {
  int kind;          // 0 none, 1 in the same plane, 2 at an angle along the edge
  float d;           // signed distance from the edge to the partner's plane
  float point[3];    // where the edge lands on the partner's plane
  float direction[3];
};

// Tests one face (a point hp of it and its unit normal m) against the edge:
// p the edge's middle on its face, n that face's unit normal, along the unit
// direction between the edge's 3D ends, mid the middle of those ends. A face
// counts when |d| is below both the reach and best. Faces nearly parallel
// (sine below 0.01) are taken in the same plane; those up to a sine of 0.15
// are passed over; steeper ones count only when the edge runs along the
// line where the planes meet. Whether a same-plane candidate lies on the
// partner's outline is the caller's test. False when the face does not
// count; out is then left alone.
bool panelpartnerplane(const float p[3], const float n[3], const float along[3], const float mid[3],
                       const float hp[3], const float m[3], float reach, float best, zpanelpartner* out);

// How a picked edge and its partner's edge pair up, from their side codes
// (0 not set, 1 material on the first side, 2 on the second).
struct zpanelpairing {
  int kind;          // 0 none, 1 one-sided, 2 the partner edge works, 3 both sides, 5 same plane
  int side1, side2;  // the sides, made opposite when both sides pair
  bool both;         // both sides carry material and both were asked for
  bool onesided;     // the first edge alone decides, its material on the first side
  bool secondset;    // the second edge is complete without a join
};
// before is the first edge's side code as it stood before the search.
zpanelpairing panelpairing(int before, int side1, int side2, bool bothsides, bool noprefit, bool coplanar);

// The join of two faces meeting at an angle: the sideways moves of the two
// edges (each by half the other design's caliper over the join's sine) and
// the join angle, from the edges' unit in-plane perpendiculars. When the
// two perpendiculars coincide the faces close on each other and the edges
// are not moved.
struct zpaneljoin {
  float shift1, shift2;
  double angle;
};
zpaneljoin paneljoin(const float perp1[3], const float perp2[3], float caliper1, float caliper2);

// The fold angle of a panel between two faces with these unit normals:
// pi when they lie in one plane facing the same way.
double panelnormalsangle(const float n1[3], const float n2[3]);

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
// Searches every face of every design of the 3D document for the nearest
// one meeting the edge picked on the face: mid the edge's middle on the
// face, ends its 3D ends. A same-plane face must hold the landing point in
// or on its outline (within 1.5 x caliper + 1.5); bent faces are not taken
// in the same plane. False when no face meets the edge.
bool findpanelpartner(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const float mid[2],
                      const float ends[2][3], zpanelpartner* out, zfolddesign** partnerdesign,
                      zfoldface** partnerface);

// The line where two planes (a point and a unit normal each) meet: a point
// on it and its unit direction. False for planes that are nearly parallel
// (the length of n1 x n2 at most 0.05).
bool planesmeet(const float p1[3], const float n1[3], const float p2[3], const float n2[3], float point[3],
                float direction[3]);

// Completes the panel tool's record after its first edge was picked: with
// the panel mode on, the face of any design meeting the edge gives the
// second edge (both fitted to the faces' edges along the line), the sides
// the material lies on, the pairing kind and the join or fold angle.
// Without a partner only the first edge's side is settled.
void selectpanelpartner(zdoc_tag* doc);
