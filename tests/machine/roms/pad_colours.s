| Shows pad 1 in the backdrop, drawn line by line: the V-interrupt reads the
| port with TH high (bits 5-0: C B Right Left Down Up, 0 = held) and sets
| CRAM 0 from the buttons held, red from Up Down Left, green from Right B C;
| the H-interrupt at line 111 reads it with TH low (bit 5 Start, bit 4 A)
| and sets the lower half's CRAM 0 blue from Start and A.
        .include "common.inc"
        .set    PAD1_DATA, 0xA10003
        .set    PAD1_CTRL, 0xA10009
start:  bsr     init
        move.b  #0x40, PAD1_CTRL        | TH an output, the rest inputs
        move.b  #0x40, PAD1_DATA        | TH high
        GO_HINT 111
loop:   bra.s   loop
vint:   move.b  #0x40, PAD1_DATA
        nop
        nop
        move.b  PAD1_DATA, %d0
        not.b   %d0
        move.w  %d0, %d1
        and.w   #0x07, %d0              | Up Down Left: red bits 3-1
        add.w   %d0, %d0
        and.w   #0x38, %d1              | Right B C: green bits 7-5
        lsl.w   #2, %d1
        or.w    %d1, %d0
        CRAM_WRITE 0
        move.w  %d0, VDP_DATA
        rte
hint:   move.b  #0x00, PAD1_DATA
        nop
        nop
        move.b  PAD1_DATA, %d0
        move.b  #0x40, PAD1_DATA
        not.b   %d0
        and.w   #0x30, %d0              | Start A, to blue bits 11-10
        lsl.w   #6, %d0
        CRAM_WRITE 0
        move.w  %d0, VDP_DATA
        rte
