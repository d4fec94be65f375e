! Fails (an undefined name) unless an item placed by a reference into a new
! numbered sub-section of the root leaves the working section at the root:
! plain item numbers still name the root's items and the next plain line goes
! there too, after a line and after a dimension.
FROM 0,0 TO 10,0
FROM 0,20 TO 40,20 ITEMREF (:U1,1)
IF ABSolute(LENgth(1)-10)>0.002
  SET FAIL = ZZQ
ENDIF
FROM 0,30 TO 25,30
IF ABSolute(LENgth(2)-25)>0.002
  SET FAIL = ZZQ
ENDIF
IF ABSolute(LENgth((:U1,1))-40)>0.002
  SET FAIL = ZZQ
ENDIF
FROM 0,40 TO 15,40 ITEMREF (:U1,2)
IF ABSolute(LENgth((:U1,2))-15)>0.002
  SET FAIL = ZZQ
ENDIF
IF ABSolute(LENgth(1)-10)>0.002
  SET FAIL = ZZQ
ENDIF
DISTANCE 1 2 ITEMREF (:U1,3)
IF ABSolute(LENgth(2)-25)>0.002
  SET FAIL = ZZQ
ENDIF
