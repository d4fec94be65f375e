! The double-knife check and removal of the layout window through MFGDK:
! one one-up has none; one-ups whose edges run half a unit apart are
! reported by the check; two sharing an edge have one double knife until
! it is removed. Fails (an
! undefined name) when a result is not as the window expects.
EXE MFGWSCHECK FILE MFG
LINCLUDE "BOX.QRD"
DSET &tmpk = 9
exe MFGDK with 3 0.001*#I 0.040*#I &tmpk FILE MFG
IF &tmpk<>0
  SET FAIL = ZZQ
ENDIF
! Half a unit apart: the check reports them (the removal refuses them,
! layout-doubleknives-close).
LCOPY (L1,1) TIMES 1 BY 100.5,0
exe MFGDK with 3 0.001*#I 0.040*#I &tmpk FILE MFG
IF &tmpk<>1
  SET FAIL = ZZQ
ENDIF
! Sharing an edge: one double knife until it is removed.
LMOVE (L1,2) BY -0.5,0
exe MFGDK with 3 0.001*#I 0.040*#I &tmpk FILE MFG
IF &tmpk<>1 OR SECEXISTs(:L1:KNIFE1)<>0
  SET FAIL = ZZQ
ENDIF
DSET &tmpt = 0.03
DSET &tmps = 1.02
exe MFGDK with 0 &tmpt &tmps FILE MFG
IF LAY.KNIFE<>1 OR SECEXISTs(:L1:KNIFE1)<>1
  SET FAIL = ZZQ
ENDIF
exe MFGDK with 3 0.001*#I 0.040*#I &tmpk FILE MFG
IF &tmpk<>0
  SET FAIL = ZZQ
ENDIF
