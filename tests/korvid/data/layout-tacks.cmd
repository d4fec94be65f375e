! The tack settings and the installation's defaults the manufacturing
! dialogs ask for, and the rotary die's chase registration. Fails (an
! undefined name) when a result is not as the dialogs expect.
DSET &tmpd = 0
exe NUMDEFAULT with `tack.strip.intr.tkdis` &tmpd FILE MFG
IF ABS(&tmpd-101.6)>0.001
  SET FAIL = ZZQ
ENDIF
exe NUMDEFAULT with `TACK.BLK.EXTR.TWID` &tmpd FILE MFG
IF ABS(&tmpd-1.190625)>0.0001
  SET FAIL = ZZQ
ENDIF
! The layout's own setting where it has one, else the default.
DSET &tmpt = 0
exe TACKVAR with 1 4 &tmpt FILE MFG
IF &tmpt<>3
  SET FAIL = ZZQ
ENDIF
DEFINE TACK. TACK.DIE. TACK.DIE.TYPE
SET TACK.DIE.TYPE = 2
exe TACKVAR with 1 4 &tmpt FILE MFG
IF &tmpt<>2
  SET FAIL = ZZQ
ENDIF
exe TACKVAR with 4 3 &tmpt FILE MFG
IF &tmpt<>0
  SET FAIL = ZZQ
ENDIF
EXE MFGCHASEREG WITH 4 ' ' 0.998000 1.002000 FILE MFG
