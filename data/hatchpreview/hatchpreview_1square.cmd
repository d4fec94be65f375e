! The square of the hatch preview, 1 units a side.
SECTION S
SECTION U
SECTION U1
FROM 0,0 TO 25.4,0
TO 25.4,25.4
TO 0,25.4
TO 0,0
OLD :
