| Plane A of half-and-half tiles; the H-interrupt at line 50 scrolls it 4
| pixels right through the H-scroll table, the V-interrupt back.
        .include "common.inc"
start:  bsr     init
        bsr     halves
        GO_HINT 50
loop:   bra.s   loop
hint:   VRAM_WRITE 0xFC00
        move.w  #4, VDP_DATA
        rte
vint:   VRAM_WRITE 0xFC00
        move.w  #0, VDP_DATA
        rte
