| Art unpacked into RAM and DMA'd, for the origins tracker and the packer
| guess: tiles 1-2 from a PackBits stream, tile 3 from an LZ form made up
| for this test (no public format), tile 4 DMA'd as stored, tile 5 DMA'd
| in two halves from two places (tile 4's first half, the driver's), CRAM 0-31 from
| a ROM palette; plane A row 0 written from a ROM table (tiles 1-4, tile 4
| on palette line 1); a Z80 driver's bytes copied from the ROM into Z80
| RAM at 0x40. The PCs of the writing instructions are listed at PCS.
        .include "common.inc"
        .set    RAMBUF, 0xFF0200
        .set    RAMBUF2, 0xFF0300
        .set    RLEART, 0x1000
        .set    LZART, 0x1100
        .set    PLAIN, 0x1200
        .set    PAL, 0x1220
        .set    MAP, 0x1260
        .set    DRIVER, 0x1280
        .set    Z80_RAM, 0xA00000
        .set    BUSREQ, 0xA11100
        .set    RESET, 0xA11200
start:  bsr     init
        VREG    1, 0x14                 | display off: the set-up runs in the blank
        lea     RLEART, %a0
        lea     RAMBUF, %a1
        lea     RAMBUF + 64, %a3
        bsr     unrle
        DMA_FROM RAMBUF, 32
        VRAM_DMA 0x0020
        lea     LZART, %a0
        lea     RAMBUF2, %a1
        lea     RAMBUF2 + 32, %a3
        bsr     unlz
        DMA_FROM RAMBUF2, 16
        VRAM_DMA 0x0060
        DMA_FROM PLAIN, 16
        VRAM_DMA 0x0080
        DMA_FROM PLAIN, 8
        VRAM_DMA 0x00A0
        DMA_FROM DRIVER, 8
        VRAM_DMA 0x00B0
        DMA_FROM PAL, 32
        CRAM_DMA 0
        VRAM_WRITE 0xC000
        lea     MAP, %a0
        moveq   #3, %d0
map_pc: move.w  (%a0)+, VDP_DATA
        dbra    %d0, map_pc
        move.w  #0x100, BUSREQ
        move.w  #0x100, RESET
1:      btst    #0, BUSREQ
        bne.s   1b
        lea     DRIVER, %a0
        lea     Z80_RAM + 0x40, %a1
        moveq   #15, %d0
z80_pc: move.b  (%a0)+, (%a1)+
        dbra    %d0, z80_pc
        GO
loop:   bra.s   loop
vint:   rte
hint:   rte

| PackBits from a0 to a1 until a3: a count byte n, then n + 1 literals
| (n < 128) or the next byte 257 - n times (n > 128).
unrle:  moveq   #0, %d0
        move.b  (%a0)+, %d0
        bmi.s   2f
lit_pc: move.b  (%a0)+, (%a1)+
        dbra    %d0, lit_pc
        bra.s   3f
2:      neg.b   %d0
run_pc: move.b  (%a0), (%a1)+           | the run's byte read again for each copy
        dbra    %d0, run_pc
        addq.l  #1, %a0
3:      cmpa.l  %a3, %a1
        blo.s   unrle
        rts

| The test's own LZ form: a token t, then t + 1 literals (t < 128) or
| (t & 127) + 3 bytes copied from the next byte + 1 bytes back.
unlz:   moveq   #0, %d0
        move.b  (%a0)+, %d0
        bmi.s   2f
lzlit_pc:
        move.b  (%a0)+, (%a1)+
        dbra    %d0, lzlit_pc
        bra.s   3f
2:      and.w   #0x7F, %d0
        addq.w  #2, %d0
        moveq   #0, %d1
        move.b  (%a0)+, %d1
        addq.w  #1, %d1
        move.l  %a1, %a2
        sub.l   %d1, %a2
lzcopy_pc:
        move.b  (%a2)+, (%a1)+
        dbra    %d0, lzcopy_pc
3:      cmpa.l  %a3, %a1
        blo.s   unlz
        rts

        .org    RLEART
        | Tile 1: 16 x 0x55, 0x01-0x08, 8 x 0x77 (most bytes from runs);
        | tile 2: 0x20-0x33, 12 x 0x9A (most from literals).
        .byte   0xF1, 0x55, 0x07, 1, 2, 3, 4, 5, 6, 7, 8, 0xF9, 0x77
        .byte   0x13
        .byte   0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29
        .byte   0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33
        .byte   0xF5, 0x9A
        .org    LZART
        | Tile 3: 11 22 33 44 eight times.
        .byte   0x03, 0x11, 0x22, 0x33, 0x44, 0x99, 0x03
        .org    PLAIN
        .rept   4
        .long   0x10203040, 0x50607080
        .endr
        .org    PAL
        .word   0x0000, 0x0E00, 0x00E0, 0x000E, 0x0EEE, 0x0CCC, 0x0AAA, 0x0888
        .word   0x0666, 0x0444, 0x0222, 0x0E0E, 0x0EE0, 0x00EE, 0x0E80, 0x008E
        .word   0x0000, 0x0002, 0x0004, 0x0006, 0x0008, 0x000A, 0x000C, 0x000E
        .word   0x0020, 0x0040, 0x0060, 0x0080, 0x00A0, 0x00C0, 0x00E0, 0x0EEE
        .org    MAP
        .word   0x0001, 0x0002, 0x0003, 0x2004
        .org    DRIVER
        .byte   0xF3, 0x31, 0x00, 0x20, 0x3E, 0x2B, 0x32, 0x00
        .byte   0x40, 0x3E, 0x80, 0x32, 0x01, 0x40, 0x18, 0xFE
PCS:    .long   lit_pc, run_pc, lzlit_pc, lzcopy_pc, map_pc, z80_pc
