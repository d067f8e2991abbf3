| The Z80 on its own: its driver writes the YM2612, sets its bank and reads
| 68000 RAM through it, and takes one interrupt (see z80_ym.z80).
        .include "common.inc"
        .include "z80.inc"
start:  bsr     init
        move.w  #0x100, BUSREQ
        move.w  #0x100, RESET
1:      btst    #0, BUSREQ
        bne.s   1b
        move.b  #0x5A, 0xFF8010         | read by the Z80 through its window
        Z80_LOAD
        move.w  #0x100, RESET           | the Z80 starts
main:   bra.s   main
vint:
hint:   rte

        .even
driver: .incbin "z80_ym_z80.bin"
driver_end:
        .even
