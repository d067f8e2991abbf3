| A busy moment as SGDK-style games make it: the main loop moves 80 sprites
| in a RAM copy of the sprite table and waits for the V-interrupt, whose
| handler DMAs the sprite table, the H-scroll table and the palette.
        .include "common.inc"
        .set    SPRITES, 0xFF1000       | 80 entries of 8 bytes
        .set    HSCROLL, 0xFF2000       | 224 lines x 2 words
        .set    PALETTE, 0xFF3000       | 64 words
        .set    FRAME, 0xFF0000         | set by the V-interrupt
start:  bsr     init
        bsr     halves
        VREG    11, 0x03                | per-line H-scroll
        lea     SPRITES, %a0
        moveq   #79, %d0
        moveq   #1, %d1
1:      move.w  #0x100, (%a0)+          | Y
        move.w  %d1, %d2
        and.w   #0x7F, %d2
        cmp.w   #80, %d2
        bne.s   2f
        moveq   #0, %d2
2:      or.w    #0x0F00, %d2            | 4 x 4 cells, link
        move.w  %d2, (%a0)+
        move.w  #0x0001, (%a0)+         | tile 1
        move.w  %d1, %d2
        lsl.w   #2, %d2
        move.w  %d2, (%a0)+             | X
        addq.w  #1, %d1
        dbra    %d0, 1b
        lea     PALETTE, %a0
        moveq   #63, %d0
3:      move.w  %d0, %d1
        lsl.w   #4, %d1
        and.w   #0x0EEE, %d1
        move.w  %d1, (%a0)+
        dbra    %d0, 3b
        GO
main:   lea     SPRITES, %a0
        moveq   #79, %d0
4:      addq.w  #1, 6(%a0)              | X
        move.w  6(%a0), %d1
        and.w   #0x7F, %d1
        add.w   #0x80, %d1
        move.w  %d1, (%a0)              | Y
        addq.l  #8, %a0
        dbra    %d0, 4b
        lea     HSCROLL, %a0
        move.w  #223, %d0
        move.w  FRAME, %d1
5:      move.w  %d1, (%a0)+
        move.w  %d0, (%a0)+
        addq.w  #1, %d1
        dbra    %d0, 5b
        move.w  FRAME, %d2
6:      cmp.w   FRAME, %d2
        beq.s   6b
        bra.s   main
vint:   addq.w  #1, FRAME
        DMA_FROM SPRITES, 320
        VRAM_DMA 0xD800
        DMA_FROM HSCROLL, 448
        VRAM_DMA 0xFC00
        DMA_FROM PALETTE, 64
        CRAM_DMA 0
        rte
hint:   rte
