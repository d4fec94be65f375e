// The 3D transform that carries a copied panel's fold edge onto an edge of
// a target face, placed along that edge by the copy's alignment.
#pragma once

struct zdoc_tag;
struct zcopypanel;

// Fills the record's chosen point (2D and 3D), crease ends, nearest point
// and copy frame from its hinge, panel face, target face and edge; false
// (nothing changed) when the record lacks them or an edge has no length.
bool panelcopyframe(zcopypanel* record);
// The same for the 3D state's copy-panel record.
bool copypanelframe(zdoc_tag* doc);
