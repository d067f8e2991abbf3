| From power-on: the first instructions read the HV counter (kept at
| 0xFF0000), then set the chip up with V-interrupts on; each V-interrupt
| counts at 0xFF0010 and keeps pad 1's TH-high bits 5-0 at 0xFF0012 (and
| as the backdrop colour, CRAM 0).
        .include "common.inc"
        .set    PAD1_DATA, 0xA10003
        .set    PAD1_CTRL, 0xA10009
start:  move.w  #0x8104, VDP_CTRL
        move.w  VDP_HV, %d0
        move.w  %d0, 0xFF0000
        move.b  0xA10001, 0xFF0002       | the version register
        bsr     init
        move.b  #0x40, PAD1_CTRL
        move.b  #0x40, PAD1_DATA
        GO
loop:   bra.s   loop
vint:   addq.w  #1, 0xFF0010
        moveq   #0, %d0
        move.b  PAD1_DATA, %d0
        and.w   #0x3F, %d0
        move.b  %d0, 0xFF0012
        CRAM_WRITE 0
        move.w  %d0, VDP_DATA
        rte
hint:   rte
