| After its set-up the 68000 takes a TRAP with an odd stack pointer: the
| address error while stacking it is a double fault, and the CPU halts.
        .include "common.inc"
start:  bsr     init
        bsr     halves
        VREG    1, 0x44
        move.l  #0x00FF0001, %a7
        trap    #0
        bra.s   start
vint:   rte
hint:   rte
