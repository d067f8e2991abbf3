| Each V-interrupt steps CRAM 1's red level: every frame shows other colours
| than the one before (eight frames a round), none changes within a frame.
        .include "common.inc"
start:  bsr     init
        bsr     halves
        moveq   #0, %d6
        GO
loop:   bra.s   loop
hint:   rte
vint:   addq.w  #2, %d6
        and.w   #0x000E, %d6
        CRAM_WRITE 2
        move.w  %d6, VDP_DATA
        rte
