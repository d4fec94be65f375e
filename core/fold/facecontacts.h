// Where the faces of a design touch each other or the faces of other
// designs: each face summed up as a face solid (plane, bounding sphere,
// outline and box), the lines along which two boards meet, and the contact
// segments an extended design keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fold/helpers3d.h"

struct zcontactseg;
struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;

struct zfacesolid {
  zpt3 normal;            // in the scene
  float centre2d[2];      // of the outline's flat extent
  float radius;           // half the extent's diagonal
  zpt3 centre;            // centre2d on the face in the scene
  zitem* outline;         // closed copy of the face outline, owned
  zitem* loops[2];        // the outline on the two board surfaces, owned
  zfoldface* face;
  zfolddesign* design;
  float box[6];           // scene box of the outline
  int16_t bent;           // a bend (meshed) face: no outline kept
};

// A sphere holding a flat face in the scene: the centre of its outline's
// flat extent through the face transform and half the extent's diagonal.
// False for a face without an outline.
bool facesphere(const zfoldface* face, zpt3* centre, float* radius);

zfacesolid makefacesolid(zfolddesign* design, zfoldface* face);
// Every face of the design, or the one face; bent faces are left out.
std::vector<zfacesolid> designfacesolids(zfolddesign* design, zfoldface* face);
void freefacesolids(std::vector<zfacesolid>* solids);
// Appends the contact segments of two faces (their lines where the two
// boards' surfaces meet); own is set for faces of one design extended
// whole. Returns the number added.
int facecontact(zfacesolid* a, zfacesolid* b, bool own, zcontactseg** head, zcontactseg** tail);
// The contact segments of the design (one face of it, or all), cleaned up
// and kept in the document's 3D state, which owns them. Returns the count.
int findcontacts(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfoldface* reference);
