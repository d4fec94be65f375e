! Fails (an undefined name) unless each change typed outside an undo bracket
! is a step of its own, a bracket is one step even when a later command in it
! changes an item an earlier one created, and commands after UNDO still work.
FROM 0,0 TO 10,0
FROM 10,0 TO 10,10
TRANSFORM 1 BY 5 0
UNDO
IF ITEMEXISTS(1)<>1 OR ITEMEXISTS(2)<>1
  SET FAIL = ZZQ
ENDIF
IF ABSolute(XORD(START(1)))>0.001
  SET FAIL = ZZQ
ENDIF
UNDO
IF ITEMEXISTS(1)<>1 OR ITEMEXISTS(2)<>0
  SET FAIL = ZZQ
ENDIF
FROM 20,0 TO 30,0
IF ITEMEXISTS(2)<>1
  SET FAIL = ZZQ
ENDIF
UNDO
UNDO
IF ITEMEXISTS(1)<>0
  SET FAIL = ZZQ
ENDIF
! In a bracket the line and the change to it go back together.
BEGINUNDO
FROM 0,0 TO 10,0
TRANSFORM 1 BY 5 0
ENDUNDO
UNDO
IF ITEMEXISTS(1)<>0
  SET FAIL = ZZQ
ENDIF
REDO
IF ABSolute(XORD(START(1))-5)>0.001
  SET FAIL = ZZQ
ENDIF
UNDO
! A bridge added to a rule goes back alone; the rule stays as drawn.
BEGINUNDO
FROM 0,0 TO 100,0
ENDUNDO
SET NB = BRIdges(1)
BRIADD 1 POSition 40 0
UNDO
IF ITEMEXISTS(1)<>1 OR BRIdges(1)<>NB
  SET FAIL = ZZQ
ENDIF
BEGINUNDO
BRIADD 1 POSition 40 0
FROM 0,20 TO 100,20
ENDUNDO
UNDO
IF ITEMEXISTS(2)<>0 OR BRIdges(1)<>NB
  SET FAIL = ZZQ
ENDIF
