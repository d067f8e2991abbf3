| 40 data-port words at a time, 6 68000 cycles each, timed by the V counter
| at 0xFF0000 on: VRAM words from line 100 (two access slots each, 18 slots a
| line in H40), then VSRAM words (one slot each), then VRAM words in the blank.
        .include "common.inc"
start:  bsr     init
        lea     VDP_DATA, %a0
        moveq   #0, %d1
        WAIT_BELOW 8
        WAIT_LINE 100
        move.w  VDP_HV, 0xFF0000
        VRAM_WRITE 0x8000
        bsr     forty
        move.w  VDP_HV, 0xFF0002
        move.w  VDP_HV, 0xFF0004
        VSRAM_WRITE 0
        bsr     forty
        move.w  VDP_HV, 0xFF0006
        WAIT_LINE 226
        move.w  VDP_HV, 0xFF0008
        VRAM_WRITE 0x8000
        bsr     forty
        move.w  VDP_HV, 0xFF000A
1:      bra.s   1b
forty:  .rept   20
        move.l  %d1, (%a0)
        .endr
        rts
vint:   rte
hint:   rte
