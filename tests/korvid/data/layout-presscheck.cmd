! The press-limit check of the machine choice on a layout with a 1000 by
! 700 sheet: each limit broken gives its code, the press's limit and the
! layout's measure; a press the layout fits gives 0. Fails (an undefined
! name) when a result is not as the machine dialog expects.
EXE MFGWSCHECK FILE MFG
DSET LAY.SHT1.SIZEX = 1000
DSET LAY.SHT1.SIZEY = 700
DSET LAY.SHT1.LEFT = 10
DSET LAY.SHT1.RIGHT = 10
DSET LAY.SHT1.TOP = 10
DSET LAY.SHT1.BOTTOM = 5
DEFINE &pdata.
DSET &pdata.maxw = 1200
DSET &pdata.maxh = 800
DSET &pdata.minw = 100
DSET &pdata.minh = 100
DSET &pdata.triml = 8
DSET &pdata.trimr = 8
DSET &pdata.trimt = 8
DSET &pdata.trimb = 4
DSET &pdata.dmaxw = 900
DSET &pdata.dmaxh = 900
DSET &pdata.dminw = 0
DSET &pdata.dminh = 0
DSET &tmper = 9
DSET &tmd1$ = 'x'
DSET &tmd2$ = 'x'
! A printing press the sheet fits, then its edges.
exe MFGSETPRESS with 2  &pdata. &tmper &tmd1$ &tmd2$ FILE MFG
IF &tmper<>0 OR SLENGTH(&tmd1$)<>0
  SET FAIL = ZZQ
ENDIF
exe MFGSETPRESS with 3  &pdata. &tmper &tmd1$ &tmd2$ FILE MFG
IF &tmper<>0
  SET FAIL = ZZQ
ENDIF
! The sheet above the press's most, then below its least.
SET &pdata.maxw = 800
SET &pdata.maxh = 600
exe MFGSETPRESS with 2  &pdata. &tmper &tmd1$ &tmd2$ FILE MFG
IF NOT(&tmper=4 AND COMpare(&tmd1$,'800x600')=1 AND COMpare(&tmd2$,'1000x700')=1)
  SET FAIL = ZZQ
ENDIF
SET &pdata.maxw = 0
SET &pdata.maxh = 0
SET &pdata.minw = 1100
exe MFGSETPRESS with 2  &pdata. &tmper &tmd1$ &tmd2$ FILE MFG
IF NOT(&tmper=3 AND COMpare(&tmd1$,'1100x100')=1)
  SET FAIL = ZZQ
ENDIF
SET &pdata.minw = 100
! The bottom edge narrower than the press prints.
SET &pdata.trimb = 6
exe MFGSETPRESS with 3  &pdata. &tmper &tmd1$ &tmd2$ FILE MFG
IF NOT(&tmper=5 AND COMpare(&tmd1$,'8, 8, 8, 6')=1 AND COMpare(&tmd2$,'10, 10, 10, 5')=1)
  SET FAIL = ZZQ
ENDIF
! A die press: the die is the extent of the layout's one-ups.
LINCLUDE "BOX.QRD"
LCOPY (L1,1) TIMES 9 BY 100,0
exe MFGSETPRESS with 1  &pdata. &tmper &tmd1$ &tmd2$ FILE MFG
IF NOT(&tmper=2 AND COMpare(&tmd1$,'900x900')=1 AND COMpare(&tmd2$,'1000x60')=1)
  SET FAIL = ZZQ
ENDIF
SET &pdata.dmaxw = 1000
SET &pdata.dminh = 80
exe MFGSETPRESS with 1  &pdata. &tmper &tmd1$ &tmd2$ FILE MFG
IF NOT(&tmper=1 AND COMpare(&tmd1$,'0x80')=1)
  SET FAIL = ZZQ
ENDIF
SET &pdata.dminh = 0
exe MFGSETPRESS with 1  &pdata. &tmper &tmd1$ &tmd2$ FILE MFG
IF &tmper<>0
  SET FAIL = ZZQ
ENDIF
