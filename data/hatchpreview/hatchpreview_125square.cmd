! The square of the hatch preview, 125 units a side.
SECTION S
SECTION U
SECTION U1
FROM 0,0 TO 125,0
TO 125,125
TO 0,125
TO 0,0
OLD :
