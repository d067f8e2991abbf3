| In V-blank a DMA puts tile 1 (colour 1) from the ROM into VRAM; from line
| 100 of the display another puts tile 1 in colour 3.
        .include "common.inc"
start:  bsr     init
        GO
loop:   WAIT_LINE 100
        DMA_FROM GREEN, 16
        VRAM_DMA 0x0020
        WAIT_BELOW 100
        bra.s   loop
vint:   DMA_FROM WHITE, 16
        VRAM_DMA 0x0020
        rte
hint:   rte
| The tiles at fixed addresses: DMA registers take them as numbers.
        .set    WHITE, 0x1000
        .set    GREEN, 0x1020
        .org    WHITE
        .rept   8
        .long   0x11111111
        .endr
        .org    GREEN
        .rept   8
        .long   0x33333333
        .endr
