| The H-interrupt at line 120 waits past the line's early part, then turns
| the display off: line 120 shows its picture up to that pixel, the
| backdrop after. The V-interrupt turns it on again.
        .include "common.inc"
start:  bsr     init
        bsr     halves
        GO_HINT 120
loop:   bra.s   loop
hint:   moveq   #20, %d0
1:      dbra    %d0, 1b
        VREG    1, 0x34
        rte
vint:   VREG    1, 0x74
        rte
