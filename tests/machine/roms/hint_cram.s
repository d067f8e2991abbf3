| The H-interrupt at line 99 turns the backdrop red; the V-interrupt blue again.
        .include "common.inc"
start:  bsr     init
        GO_HINT 99
loop:   bra.s   loop
hint:   CRAM_WRITE 0
        move.w  #0x000E, VDP_DATA
        rte
vint:   CRAM_WRITE 0
        move.w  #0x0E00, VDP_DATA
        rte
