| The H-interrupt at line 120 turns the display off, the V-interrupt on.
        .include "common.inc"
start:  bsr     init
        bsr     halves
        GO_HINT 120
loop:   bra.s   loop
hint:   VREG    1, 0x34
        rte
vint:   VREG    1, 0x74
        rte
