! A reverse tuck end carton, one-up: glue flap, back, side, front and side
! panels; a tuck flap on the back panel at the top and on the front panel at
! the bottom, dust flaps on the side panels. The outline is cut, the folds
! are creased. Change the sizes below and run the file again for another
! carton.
! Run with: korvid --save CARTON.QRD examples/carton.cmd
! It prints the blank's size, its area and its rule lengths by rule type and
! plots the design as CARTON.PNG and CARTON.EPS in the working folder; the
! console saves it as CARTON.QRD when every statement succeeded.
! L, W and D are the inside length, width and depth of the carton, T the
! board caliper, all in millimetres.
SET L = 80
SET W = 40
SET D = 120
SET T = 0.4
! Sizes that make no carton stop the file with "值超出范围"; sizes
! beyond the drawing limit are refused by the drawing verbs.
IF L<=0 OR W<=0 OR D<=0 OR T<0 OR T*4>=W OR T*4>=L
  EXIT UIDVAL
ENDIF
! The panels are the inside sizes plus one caliper.
SET PL = L+T
SET PW = W+T
SET PD = D+T
! Glue flap: its width and the taper of its ends.
SET G = MINimum(15,PL/3)
SET GI = MINimum(G*0.3,PD/4)
! Tuck flaps: their depth and the radius of their corners.
SET TF = MINimum(15,PW*0.75)
SET TR = MINimum(TF*0.6,PL/4)
! Dust flaps: their height, the slant of the edge beside a tuck panel and
! the radius of their outer corner.
SET DH = MINimum(PL*0.45,PW)
SET DG = PW*0.12
SET DR = MINimum(DH,PW-DG)*0.4
SET X1 = PL
SET X2 = PL+PW
SET X3 = PL*2+PW
SET X4 = PL*2+PW*2
! The outline, cut (rule type 1), once round the blank anticlockwise from
! the foot of the glue flap crease.
FROM 0,0 TO X1,0
! The side panel's dust flap at the bottom.
FROM X1,0 TO X1,DR-DH
FROM X1,DR-DH TO X1+DR,-DH RADIUS DR
FROM X1+DR,-DH TO X2-DG,-DH
FROM X2-DG,-DH TO X2,0
! The front panel's tuck flap at the bottom.
FROM X2,0 TO X2,-PW
FROM X2,-PW TO X2,TR-PW-TF
FROM X2,TR-PW-TF TO X2+TR,-PW-TF RADIUS TR
FROM X2+TR,-PW-TF TO X3-TR,-PW-TF
FROM X3-TR,-PW-TF TO X3,TR-PW-TF RADIUS TR
FROM X3,TR-PW-TF TO X3,-PW
FROM X3,-PW TO X3,0
! The last side panel's dust flap at the bottom and its free edge.
FROM X3,0 TO X3+DG,-DH
FROM X3+DG,-DH TO X4-DR,-DH
FROM X4-DR,-DH TO X4,DR-DH RADIUS DR
FROM X4,DR-DH TO X4,0
FROM X4,0 TO X4,PD
! Its dust flap at the top, then the top of the front panel.
FROM X4,PD TO X4,PD+DH-DR
FROM X4,PD+DH-DR TO X4-DR,PD+DH RADIUS DR
FROM X4-DR,PD+DH TO X3+DG,PD+DH
FROM X3+DG,PD+DH TO X3,PD
FROM X3,PD TO X2,PD
! The first side panel's dust flap at the top.
FROM X2,PD TO X2,PD+DH-DR
FROM X2,PD+DH-DR TO X2-DR,PD+DH RADIUS DR
FROM X2-DR,PD+DH TO X1+DG,PD+DH
FROM X1+DG,PD+DH TO X1,PD
! The back panel's tuck flap at the top.
FROM X1,PD TO X1,PD+PW
FROM X1,PD+PW TO X1,PD+PW+TF-TR
FROM X1,PD+PW+TF-TR TO X1-TR,PD+PW+TF RADIUS TR
FROM X1-TR,PD+PW+TF TO TR,PD+PW+TF
FROM TR,PD+PW+TF TO 0,PD+PW+TF-TR RADIUS TR
FROM 0,PD+PW+TF-TR TO 0,PD+PW
FROM 0,PD+PW TO 0,PD
! The glue flap.
FROM 0,PD TO -G,PD-GI
FROM -G,PD-GI TO -G,GI
FROM -G,GI TO 0,0
! The folds, creased (rule type 2): the glue flap and the panels ...
FROM 0,0 TO 0,PD TYPE 2
FROM X1,0 TO X1,PD TYPE 2
FROM X2,0 TO X2,PD TYPE 2
FROM X3,0 TO X3,PD TYPE 2
! ... the tuck panels and their tuck flaps ...
FROM 0,PD TO X1,PD TYPE 2
FROM 0,PD+PW TO X1,PD+PW TYPE 2
FROM X2,0 TO X3,0 TYPE 2
FROM X2,-PW TO X3,-PW TYPE 2
! ... and the dust flaps.
FROM X1,PD TO X2,PD TYPE 2
FROM X3,PD TO X4,PD TYPE 2
FROM X1,0 TO X2,0 TYPE 2
FROM X3,0 TO X4,0 TYPE 2
! The report: the blank's size and area, then the rule lengths of every
! rule type the design uses, named as the design's rule type table names
! them.
SIZE VARIABLE BX1 BY1 BX2 BY2 BW BH
AREA VARIABLE BA
PRINT 'Carton ',NUMTEXT(L,1,1,0),' x ',NUMTEXT(W,1,1,0),' x ',NUMTEXT(D,1,1,0),' mm, board ',NUMTEXT(T,1,2,0),' mm'
PRINT 'Blank size: ',NUMTEXT(BW,1,1,0),' x ',NUMTEXT(BH,1,1,0),' mm'
PRINT 'Blank area: ',NUMTEXT(BA/100,1,1,0),' cm2'
SET N = 1
SET MORE = 1
SET RULES = 0
LABEL 1
TRY UIDVAL
  SET RULE$ = LTNAME(N,1)
RECOVER
  SET MORE = 0
ENDTRY
IF MORE=1
  SET RULES = RULES+LTLENGTH(N,1)
  PRINT 'Rule length, ',RULE$,': ',NUMTEXT(LTLENGTH(N,1),1,1,0),' mm'
  SET N = N+1
  GOTO 1
ENDIF
PRINT 'Rule length, all: ',NUMTEXT(RULES,1,1,0),' mm'
! The plotting style: cuts in pen 1 (black), creases in pen 18 (red), any
! other rule in pen 2 (blue). The EPSF plot takes its pen colours and widths
! from the tuning file TUNE.EPSF1 in the working folder, written here.
STYLE CARTON PEN 1 TYPES 1
STYLE CARTON PEN 18 TYPES 2
STYLE CARTON PEN 2
STYLE CARTON
OPEN OUTPUT 'TUNE.EPSF1'
PUT 'PEN 1 CMYK 0 0 0 100 WIDTH 0.5'
PUT 'PEN 18 CMYK 0 100 100 0 WIDTH 0.5'
PUT 'PEN 2 CMYK 100 100 0 0 WIDTH 0.5'
CLOSE OUTPUT
PLOT PNG 1000 800 OUTPUT CARTON.PNG
PLOT EPSF OUTPUT CARTON.EPS
