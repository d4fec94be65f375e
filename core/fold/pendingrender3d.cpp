// The 3D renderer is not built yet: its services answer "NOTIMP".
#include "core/fold/render3d.h"
#include "core/fold/intersect3d.h"

#include "core/lang/message.h"



void iprepare3DPrinting_impl(int, float, float, void*, int*, int*) {
  setmsg("NOTIMP");
}

void iplotunfolded_impl(int, zfolddesign*) {
  setmsg("NOTIMP");
}

zitemtree* iCalcEdgesBitmap_impl(zdoc_tag*, zview_tag*) {
  setmsg("NOTIMP");
  return nullptr;
}







void iSetSmoothEdges_impl(int) {
  setmsg("NOTIMP");
}

void iSetImageFilter_impl(int) {
  setmsg("NOTIMP");
}









int iGet3DBackGroundImage_impl(zdoc_tag*, char*) {
  setmsg("NOTIMP");
  return 0;
}

int iscaleToFitBackgrdImage_impl(zdoc_tag*, zview_tag*, zwnddata_tag*) {
  setmsg("NOTIMP");
  return 0;
}


void iget3dBoardProperties_impl(zboardrec*) {
  setmsg("NOTIMP");
}

int iget3DBoardStretch_impl() {
  setmsg("NOTIMP");
  return 0;
}

int iget3DBoardTexture_impl(int, char*) {
  setmsg("NOTIMP");
  return 0;
}

int iget3DBoardTextureOn_impl(int) {
  setmsg("NOTIMP");
  return 0;
}

int iget3DBoardTextureWidth_impl(int) {
  setmsg("NOTIMP");
  return 0;
}

float iget3DBoardTextureHeight_impl(int) {
  setmsg("NOTIMP");
  return 0.0f;
}

int iget3DFlute_impl(int, char*) {
  setmsg("NOTIMP");
  return 0;
}


int iget3DNumPapers_impl(int*, int*, int*) {
  setmsg("NOTIMP");
  return 0;
}


void iget3DPaper_impl(int, char*) {
  setmsg("NOTIMP");
}


int iget3dcmykcolor_impl(int, float*, float*, float*, float*) {
  setmsg("NOTIMP");
  return 0;
}


int iget3ddescolor_impl(int, int, z3dcolourpick*) {
  setmsg("NOTIMP");
  return 0;
}


bool iget3dAdvanceColor_impl(int) {
  setmsg("NOTIMP");
  return false;
}

int igetEmbedBoard_impl(int, int*, char*, char*) {
  setmsg("NOTIMP");
  return 0;
}


int iGlueFaces_impl(zwnddata_tag*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}











zfolddesign* igetbaseface_impl(zfolddesign*, int*) {
  setmsg("NOTIMP");
  return nullptr;
}

zitem* igetbasefaceoutline_impl(int, zfolddesign*, zfolddesign*) {
  setmsg("NOTIMP");
  return nullptr;
}

zitemtree* iclosebaseface_impl() {
  setmsg("NOTIMP");
  return nullptr;
}


int iisDesignSolidOfRev_impl(zdoc_tag*) {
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









int iSplitDesignCopies_impl(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}

void iaddfolded_impl(z3daddrec*) {
  setmsg("NOTIMP");
}


int iGetEmbedName_impl(zdoc_tag*, zview_tag*, zwnddata_tag*, int, int, float, char*) {
  setmsg("NOTIMP");
  return 0;
}

int iUpdate3dEmbedName_impl(zdoc_tag*, const char*, const char*) {
  setmsg("NOTIMP");
  return 0;
}

int iDo3dPaste_impl(zdoc_tag*, zview_tag*, zfileiofns_tag*) {
  setmsg("NOTIMP");
  return 0;
}



int iCalcSolidWorksExportTime_impl(zdoc_tag*, int*) {
  setmsg("NOTIMP");
  return 0;
}

int iDisplayBoundingBox_impl(int) {
  setmsg("NOTIMP");
  return 0;
}

int iRecomputeBoundingBox_impl(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}

int igetBoundingBox_impl(z3dsize*) {
  setmsg("NOTIMP");
  return 0;
}


int iSelectBoundingBoxSide_impl(zbboxside*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}

int iSelectBoundingBoxEdge_impl(int, int, float, int, float[3], zbboxedge*, zbboxedge*) {
  setmsg("NOTIMP");
  return 0;
}

float* iDragBoundingBoxSide_impl(zwnddata_tag*, int, int, int, int, float, float, int, float*, float*, float*, int*, int*, int*, int*) {
  setmsg("NOTIMP");
  return nullptr;
}

int iMoveBoundingBoxSide_impl(int, int, float, int, float*, float*, float*) {
  setmsg("NOTIMP");
  return 0;
}


















int imake3dDimension_impl(zwnddata_tag*, int, int, int) {
  setmsg("NOTIMP");
  return 0;
}

int iset3dDimension_impl(zwnddata_tag*, int, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}

int iSelect3DDimension_impl(zwnddata_tag*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}

int iSelectWindow3DDimension_impl(zwnddata_tag*, int, int, int, int) {
  setmsg("NOTIMP");
  return 0;
}

int iClear3DDimSel_impl(zdoc_tag*) {
  setmsg("NOTIMP");
  return 0;
}

int iCanMove3dDim_impl() {
  setmsg("NOTIMP");
  return 0;
}

void iStartMove3dDim_impl(zdoc_tag*, int) {
  setmsg("NOTIMP");
}

void iEndMove3dDim_impl(zdoc_tag*) {
  setmsg("NOTIMP");
}

void idelete3dDimensions_impl(zdoc_tag*) {
  setmsg("NOTIMP");
}

void iget3dDimProperties_impl(zdimrec3d*) {
  setmsg("NOTIMP");
}

void iset3dDimProperties_impl(zdimrec3d*) {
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
