| reg 10 = 49; the first H-interrupt sets it to 9, each one flips the
| backdrop between blue and red: the counter takes the new value when it
| next runs out, so the H-interrupts come at lines 49, 99, 109, 119, ...
        .include "common.inc"
start:  bsr     init
        moveq   #0, %d6
        GO_HINT 49
loop:   bra.s   loop
hint:   VREG    10, 9
        CRAM_WRITE 0
        eor.w   #1, %d6
        beq.s   1f
        move.w  #0x000E, VDP_DATA
        rte
1:      move.w  #0x0E00, VDP_DATA
        rte
vint:   VREG    10, 49
        moveq   #0, %d6
        CRAM_WRITE 0
        move.w  #0x0E00, VDP_DATA
        rte
