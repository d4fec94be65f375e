! The rectangle of the first design window: 100 by 50 from the origin.
FROM 0,0 TO 100,0
TO 100,50
TO 0,50
TO 0,0
