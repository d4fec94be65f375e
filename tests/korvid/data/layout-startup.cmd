! A new sheet layout taken through the installation's layout macros as the
! layout window runs them when it opens one: each runs without an error
! and leaves what the window reads next. Fails (an undefined name) when a
! value is not as the window expects.
EXE MFGWSCHECK FILE MFG
IF NOT(COMpare(LAY.UNIT$,'M')=1 AND LAY.NSHTS=1 AND LAY.N1UPS=0 AND CUROL=0)
  SET FAIL = ZZQ
ENDIF
! What was there stays: a second check changes nothing.
SET LAY.NSHTS = 3
EXE MFGWSCHECK FILE MFG
IF LAY.NSHTS<>3
  SET FAIL = ZZQ
ENDIF
! The view's section structure, part by part.
EXE MFGMKSECSTRUCT with 0 FILE MFG
EXE MFGMKSECSTRUCT with 5 FILE MFG
! The first element of the die layer, then a blanking frame's.
exe MFGSETELEMENT with 0 2 2 `:DIE` FILE MFG
IF NOT(CUREL=0 AND COMpare(CUREL$,':DIE')=1)
  SET FAIL = ZZQ
ENDIF
exe MFGSETELEMENT with 1003 2 2 `:BLKFRAME:GEOM` FILE MFG
IF NOT(CUREL=1003 AND COMpare(CUREL$,':BLKFRAME:GEOM')=1)
  SET FAIL = ZZQ
ENDIF
! After the machine choice and for the reference point dialog.
exe MFGFRNTWASTESEP with 0 FILE MFG
EXE MFGGETREFOFF FILE MFG
exe MFGGETREFPT FILE MFG
IF NOT(REF.XOFF=0 AND REF.YOFF=0 AND REF.XTYP=0 AND REF.YTYP=0)
  SET FAIL = ZZQ
ENDIF
! The stripping-rule values before their dialog and after it.
exe MFGSTRIPPARAM FILE MFG
IF NOT(STRIP.TYP=1 AND STRIP.NBRI=7 AND STRIP.GRID.BNLN=0 AND STRIP.WBRI=0)
  SET FAIL = ZZQ
ENDIF
SET STRIP.TYP = 2
exe MFGSTRIPPARAM FILE MFG
exe MFGFIXSRDEF FILE MFG
IF STRIP.TYP<>2
  SET FAIL = ZZQ
ENDIF
