| A VRAM fill makes tile 1 of 0x12 bytes (colours 1, 2 alternating); a VRAM
| copy makes tile 2 from it; the right half of each plane A row shows tile 2.
        .include "common.inc"
start:  bsr     init
        VREG    15, 1
        VREG    19, 31
        VREG    20, 0
        VREG    23, 0x80
        VRAM_DMA 0x0020
        move.w  #0x1212, VDP_DATA
1:      move.w  VDP_CTRL, %d0
        btst    #1, %d0
        bne.s   1b
        VREG    19, 32
        VREG    20, 0
        VREG    21, 0x20
        VREG    22, 0x00
        VREG    23, 0xC0
        move.l  #0x000000C0 + (0x0040 << 16), VDP_CTRL
2:      move.w  VDP_CTRL, %d0
        btst    #1, %d0
        bne.s   2b
        VREG    15, 2
        moveq   #31, %d1
        move.l  #0x40000003 + ((0xC000 + 40) & 0x3FFF) << 16, %d2
3:      move.l  %d2, VDP_CTRL
        moveq   #19, %d0
4:      move.w  #2, VDP_DATA
        dbra    %d0, 4b
        add.l   #(128 << 16), %d2
        dbra    %d1, 3b
        GO
loop:   bra.s   loop
vint:   rte
hint:   rte
