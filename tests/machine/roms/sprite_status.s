| Keeps the VDP status at 0xFF0000 as its V-interrupt handler reads it once
| a frame: bits 6 (sprite overflow) and 5 (collision) as the frame's lines
| left them. The chip state comes from the test.
        .include "common.inc"
start:  bra.s   start
vint:   move.w  VDP_CTRL, 0xFF0000
        rte
hint:   rte
