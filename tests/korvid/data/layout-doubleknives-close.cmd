! Cut rules half a unit apart are refused by the removal, nothing changed.
EXE MFGWSCHECK FILE MFG
LINCLUDE "BOX.QRD"
LCOPY (L1,1) TIMES 1 BY 100.5,0
DSET &tmpt = 0.03
DSET &tmps = 1.02
exe MFGDK with 1 &tmpt &tmps FILE MFG
