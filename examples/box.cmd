! The rectangle of the first design window: 100 by 50 from the origin.
FROM 0,0 TO 100,0
TO 100,50
TO 0,50
TO 0,0
! Its size, measured.
SIZE VARIABLE X1 Y1 X2 Y2 W H
PRINT 'Rectangle ',NUMTEXT(W,1,1,0),' x ',NUMTEXT(H,1,1,0)
