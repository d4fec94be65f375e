! The next item reference of a design without layer sections names a new
! numbered sub-section of the root: the item goes there.
FROM 0,0 TO 40,0 ITEMREF (:U1,1)
FROM 0,10 TO 30,10 ITEMREF (:U1,2)
IF ABSolute(LENgth((:U1,1))-40)>0.002
  SET FAIL = ZZQ
ENDIF
IF ABSolute(LENgth((:U1,2))-30)>0.002
  SET FAIL = ZZQ
ENDIF
