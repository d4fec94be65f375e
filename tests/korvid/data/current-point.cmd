! The pen position after a move and after a drawn line, and a line given
! by its length and the end's x offset from there.
MOVE TO 10 20
LOGGEOM 'by 20 10'
IF ABSolute(#x-30)>0.002
  SET FAIL = ZZQ
ENDIF
IF ABSolute(#y-30)>0.002
  SET FAIL = ZZQ
ENDIF
LOGGEOM 'to lenxord(50, xord((#x,#y))+20, (#x,#y), 1)'
IF ABSolute(LENgth(2)-50)>0.002
  SET FAIL = ZZQ
ENDIF
IF ABSolute(XORD(END(2))-XORD(START(2))-20)>0.002
  SET FAIL = ZZQ
ENDIF
IF YORD(END(2))<YORD(START(2))
  SET FAIL = ZZQ
ENDIF
