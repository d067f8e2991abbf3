| Reads pad 1 through the 6-button protocol in each V-interrupt: TH driven
| high, low, high, low, high, low, high, low, the port read after each, the
| eight bytes kept at 0xFF0000-0xFF0007 and a count of V-interrupts at
| 0xFF0010. The header asks for 6-button pads.
        .set    SIX_BUTTON, 1
        .include "common.inc"
        .set    PAD1_DATA, 0xA10003
        .set    PAD1_CTRL, 0xA10009
start:  bsr     init
        move.b  #0x40, PAD1_CTRL        | TH an output, the rest inputs
        move.b  #0x40, PAD1_DATA        | TH high
        GO
loop:   bra.s   loop
vint:   lea     0xFF0000, %a0
        moveq   #3, %d1
1:      move.b  #0x40, PAD1_DATA
        nop
        nop
        move.b  PAD1_DATA, (%a0)+
        move.b  #0x00, PAD1_DATA
        nop
        nop
        move.b  PAD1_DATA, (%a0)+
        dbra    %d1, 1b
        move.b  #0x40, PAD1_DATA
        addq.w  #1, 0xFF0010
        rte
hint:   rte
