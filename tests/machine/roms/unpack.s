| Art a game unpacks before it reaches VRAM, for the origins tracker:
| tile 2 unpacked by a run-length loop into RAM and DMA'd from there; tile 3
| by an LZ form (literal runs and copies back within the output) into RAM
| and DMA'd; tile 4 written through the data port by the unpacking loop,
| each word built from two ROM bytes and decoded by EOR; plane A row 0
| holds entries the code makes from a ROM table of tile numbers plus a base
| made up in a register. The PCs of the writing instructions are listed at
| PCS for the test.
        .include "common.inc"
        .set    RAMRLE, 0xFF0200
        .set    RAMLZ, 0xFF0300
        .set    RLE, 0x1000
        .set    LZ, 0x1020
        .set    PAIRS, 0x1040
        .set    MAP, 0x1080
start:  bsr     init
        VREG    1, 0x14                 | display off: the set-up runs in the blank
        VREG    15, 2

| Run-length: a byte count - 1 (negative ends), then the byte to repeat.
        lea     RLE, %a0
        lea     RAMRLE, %a1
1:      moveq   #0, %d0
        move.b  (%a0)+, %d0
        bmi.s   3f
        move.b  (%a0)+, %d1
rle_pc:
2:      move.b  %d1, (%a1)+
        dbra    %d0, 2b
        bra.s   1b
3:      DMA_FROM RAMRLE, 16
        VRAM_DMA 0x0040

| LZ: a control byte c; 0 ends, 1-127 that many literal bytes follow,
| 128 + n copies n bytes from as far back in the output as the next byte says.
        lea     LZ, %a0
        lea     RAMLZ, %a1
4:      moveq   #0, %d0
        move.b  (%a0)+, %d0
        beq.s   7f
        bmi.s   6f
        subq.w  #1, %d0
lit_pc:
5:      move.b  (%a0)+, (%a1)+
        dbra    %d0, 5b
        bra.s   4b
6:      andi.w  #0x7F, %d0
        subq.w  #1, %d0
        moveq   #0, %d1
        move.b  (%a0)+, %d1
        movea.l %a1, %a2
        suba.w  %d1, %a2
8:      move.b  (%a2)+, %d2
copy_pc:
        move.b  %d2, (%a1)+
        dbra    %d0, 8b
        bra.s   4b
7:      DMA_FROM RAMLZ, 16
        VRAM_DMA 0x0060

| Byte pairs through the data port: each word high byte first, EOR 0x5A5A.
        VRAM_WRITE 0x0080
        lea     PAIRS, %a0
        moveq   #15, %d4
9:      move.b  (%a0)+, %d0
        lsl.w   #8, %d0
        move.b  (%a0)+, %d0
        eori.w  #0x5A5A, %d0
port_pc:
        move.w  %d0, VDP_DATA
        dbra    %d4, 9b

| The map: tile numbers from the ROM table, each plus the base in d5.
        VRAM_WRITE 0xC000
        lea     MAP, %a0
        move.w  #0x2000, %d5            | palette 1, made up by the code
        moveq   #2, %d4
10:     moveq   #0, %d0
        move.b  (%a0)+, %d0
        add.w   %d5, %d0
map_pc:
        move.w  %d0, VDP_DATA
        dbra    %d4, 10b
        GO
loop:   bra.s   loop
vint:   rte
hint:   rte

        .org    RLE
        .byte   7, 0x11, 7, 0x22, 15, 0x34, 0xFF
        .org    LZ
        .byte   8, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0
        .byte   128 + 24, 8, 0
        .org    PAIRS
        .rept   16
        .byte   0x4B, 0x69
        .endr
        .org    MAP
        .byte   2, 3, 4
        .org    0x10A0
PCS:    .long   rle_pc, lit_pc, copy_pc, port_pc, map_pc
