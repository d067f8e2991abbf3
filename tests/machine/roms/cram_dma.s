| From line 100 a DMA moves a green backdrop into CRAM 0; the V-interrupt
| puts blue back.
        .include "common.inc"
start:  bsr     init
        GO
loop:   WAIT_LINE 100
        DMA_FROM COLOURS, 1
        CRAM_DMA 0
        WAIT_BELOW 100
        bra.s   loop
vint:   CRAM_WRITE 0
        move.w  #0x0E00, VDP_DATA
        rte
hint:   rte
        .set    COLOURS, 0x1000
        .org    COLOURS
        .word   0x00E0
