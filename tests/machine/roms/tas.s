| TAS on work RAM and on a data register. The Mega Drive's bus does not
| complete TAS's write cycle to memory: the byte at 0xFF0000 keeps 0x01. The
| flags still come from the byte read (D1 = 1: Z clear, N clear); D2 gets
| bit 7 set, as registers are not on the bus.
        .include "common.inc"
start:  move.b  #0x01, 0xFF0000
        tas     0xFF0000
        move.w  %sr, %d1
        move.b  %d1, 0xFF0002
        moveq   #0x05, %d2
        tas     %d2
        move.b  %d2, 0xFF0003
1:      bra.s   1b
vint:   rte
hint:   rte
