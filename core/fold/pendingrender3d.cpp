// The 3D renderer is not built yet: its services answer "NOTIMP".
#include "core/fold/render3d.h"
#include "core/fold/intersect3d.h"

#include "core/lang/message.h"





zitemtree* iCalcEdgesBitmap_impl(zdoc_tag*, zview_tag*) {
  setmsg("NOTIMP");
  return nullptr;
}









int iSetShowShadows_impl(zdoc_tag*, int) {
  setmsg("NOTIMP");
  return 0;
}









int iscaleToFitBackgrdImage_impl(zdoc_tag*, zview_tag*, zwnddata_tag*) {
  setmsg("NOTIMP");
  return 0;
}

int iOrientToBackground_impl(zdoc_tag*, zwnddata_tag*, float, float, float*, float*, float*, float*, int) {
  setmsg("NOTIMP");
  return 0;
}


















int igetEmbedBoard_impl(int, int*, char*, char*) {
  setmsg("NOTIMP");
  return 0;
}


int iGlueFaces_impl(zwnddata_tag*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}

int iUnGlueFaces_impl(zwnddata_tag*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}






















int iset3dalignvec_impl(zwnddata_tag*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}

int iset3dpickup_impl(zwnddata_tag*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}







void iungroup3d_impl() {
  setmsg("NOTIMP");
}


int iSplitDesignCopies_impl(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}

void iaddfolded_impl(z3daddrec*) {
  setmsg("NOTIMP");
}




int iDo3dPaste_impl(zdoc_tag*, zview_tag*, zfileiofns_tag*) {
  setmsg("NOTIMP");
  return 0;
}



















void iCSecMoveTo_impl(int[2]) {
  setmsg("NOTIMP");
}

int iCSecLine_impl(zcoord_tag*, float, float) {
  setmsg("NOTIMP");
  return 0;
}

int iCSecUndoLine_impl() {
  setmsg("NOTIMP");
  return 0;
}

void iCSecSetDragLine_impl(int, int, int, int, int[2], const char*) {
  setmsg("NOTIMP");
}

zcoord_tag* iCSecGetDragLines_impl(int, zcoord_tag*) {
  setmsg("NOTIMP");
  return nullptr;
}

int iCSecGetEnd_impl(int, zcoord_tag*, zcoord_tag*) {
  setmsg("NOTIMP");
  return 0;
}

float iCSecGetBBDepth_impl() {
  setmsg("NOTIMP");
  return 0.0f;
}

void iCSecClearDrag_impl(zcsecdrag*, zcoord_tag*) {
  setmsg("NOTIMP");
}

int iCSecFinish_impl(int, float, int, int, char*) {
  setmsg("NOTIMP");
  return 0;
}

void iCSecUpdate_impl() {
  setmsg("NOTIMP");
}












zitem* designprintgraphics(zdoc_tag*, zfolddesign*, int) {
  setmsg("NOTIMP");
  return nullptr;
}

zfolddesign* buildsolid(zdoc_tag*, zdoc_tag*, zview_tag*, float, int*) {
  setmsg("NOTIMP");
  return nullptr;
}

const zimageitem* sidetextureimage(zdoc_tag*, zfolddesign*, int, std::string*) {
  setmsg("NOTIMP");
  return nullptr;
}

// The cut of a design by the intersection operation, not built yet.
int intersectdesign3d(zfolddesign*, float, int, int) {
  setmsg("NOTIMP");
  return 0;
}
