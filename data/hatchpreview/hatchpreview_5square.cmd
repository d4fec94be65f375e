! The square of the hatch preview, 5 units a side.
SECTION S
SECTION U
SECTION U1
FROM 0,0 TO 127,0
TO 127,127
TO 0,127
TO 0,0
OLD :
