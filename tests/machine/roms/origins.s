| Art reaching VRAM every way a game puts it there, for the origins
| tracker: tile 2 DMA'd from the ROM, tile 3 written through the data port
| by a loop, tile 4 a VRAM fill, tile 5 a VRAM copy of tile 2, tile 6
| unpacked into RAM by a loop and DMA'd from there (the RAM then written
| over at once), CRAM 16-31 DMA'd from a ROM palette. Plane A row 0 shows
| tiles 2-6. The PCs of the instructions that make each write are listed
| at PCS for the test.
        .include "common.inc"
        .set    RAMBUF, 0xFF0100
| The data at fixed addresses: DMA registers take them as numbers.
        .set    ART, 0x1000
        .set    ART2, 0x1020
        .set    PAL, 0x1040
        .set    ART3, 0x1060
start:  bsr     init
        VREG    1, 0x14                 | display off: the set-up runs in the blank
        DMA_FROM ART, 16
dma_pc: VRAM_DMA 0x0040
        VRAM_WRITE 0x0060
        lea     ART2, %a0
        moveq   #15, %d0
port_pc:
        move.w  (%a0)+, VDP_DATA
        dbra    %d0, port_pc
        VREG    15, 1
        VREG    19, 31
        VREG    20, 0
        VREG    23, 0x80
fill_pc:
        VRAM_DMA 0x0080
        move.w  #0x5555, VDP_DATA
1:      move.w  VDP_CTRL, %d0
        btst    #1, %d0
        bne.s   1b
        VREG    19, 32
        VREG    20, 0
        VREG    21, 0x40
        VREG    22, 0x00
        VREG    23, 0xC0
copy_pc:
        move.l  #0x000000C0 + (0x00A0 << 16), VDP_CTRL
2:      move.w  VDP_CTRL, %d0
        btst    #1, %d0
        bne.s   2b
        VREG    15, 2
        lea     ART3, %a0
        lea     RAMBUF, %a1
        moveq   #15, %d0
unpack_pc:
        move.w  (%a0)+, (%a1)+
        dbra    %d0, unpack_pc
        DMA_FROM RAMBUF, 16
ramdma_pc:
        VRAM_DMA 0x00C0
        | Written over right after the DMA: the DMA moved what RAM held before.
        lea     RAMBUF, %a1
        moveq   #15, %d0
3:      clr.w   (%a1)+
        dbra    %d0, 3b
        DMA_FROM PAL, 16
pal_pc: CRAM_DMA 0x0020
        VRAM_WRITE 0xC000
        moveq   #2, %d1
        moveq   #4, %d0
4:      move.w  %d1, VDP_DATA
        addq.w  #1, %d1
        dbra    %d0, 4b
        GO
loop:   bra.s   loop
vint:   rte
hint:   rte

        .org    ART
        .rept   8
        .long   0x12345678
        .endr
        .rept   8
        .long   0x23232323
        .endr
        .word   0x0000, 0x0E00, 0x00E0, 0x000E, 0x0EEE, 0x0CCC, 0x0AAA, 0x0888
        .word   0x0666, 0x0444, 0x0222, 0x0E0E, 0x0EE0, 0x00EE, 0x0E80, 0x008E
        .rept   8
        .long   0x45454545
        .endr
PCS:    .long   dma_pc, port_pc, fill_pc, copy_pc, unpack_pc, ramdma_pc, pal_pc
