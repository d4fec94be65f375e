! The square of the hatch preview, 25 units a side.
SECTION S
SECTION U
SECTION U1
FROM 0,0 TO 25,0
TO 25,25
TO 0,25
TO 0,0
OLD :
