| The main loop stops until each interrupt; the V-interrupt handler spins a
| DBRA loop of known length (99 rounds of 10 cycles and a last of 14), and
| writes reg 7 and a CRAM word.
        .include "common.inc"
start:  bsr     init
        GO
main:   stop    #0x2000
        bra.s   main
vint:   VREG    7, 0x01
        move.w  #99, %d0
spin:   dbra    %d0, spin
colour: CRAM_WRITE 2
        move.w  #0x0EEE, VDP_DATA
        rte
hint:   rte
