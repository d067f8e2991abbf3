| The H-interrupt at line 80 reads the HV counter, keeps it at 0xFF0000 and
| shows its V byte as the backdrop colour.
        .include "common.inc"
start:  bsr     init
        GO_HINT 80
loop:   bra.s   loop
hint:   move.w  VDP_HV, %d0
        move.w  %d0, 0xFF0000
        lsr.w   #8, %d0
        and.w   #0x0EEE, %d0
        CRAM_WRITE 0
        move.w  %d0, VDP_DATA
        rte
vint:   CRAM_WRITE 0
        move.w  #0x0E00, VDP_DATA
        rte
