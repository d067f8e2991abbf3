| SGDK's XGM driver handshake: the 68000 loads the driver, starts it, polls
| Z80 RAM 0x102 bit 7 until it is set, and in its V-interrupt sets 0x112
| and spins while it is non-zero. Results at RESULTS (words).
        .include "common.inc"
        .set    RESULTS, 0xFF0000       | +0 ready, +2 polls, +4 V-ints, +6 first, +8 last Z80 INTs - V-ints, +10 first taken
        .include "z80.inc"
start:  bsr     init
        lea     RESULTS, %a2
        move.w  #0x100, BUSREQ
        move.w  #0x100, RESET
        bsr     request
        Z80_LOAD
        moveq   #20, %d0
2:      dbra    %d0, 2b
        move.w  #0x100, RESET           | the driver starts
3:      addq.w  #1, 2(%a2)
        bsr     request
        move.b  Z80_RAM + 0x102, %d0
        move.w  #0, BUSREQ
        btst    #7, %d0
        beq.s   3b
        move.w  #1, 0(%a2)
        GO
main:   bra.s   main

        Z80_REQUEST

vint:   movem.l %d0-%d1, -(%sp)
        addq.w  #1, 4(%a2)
        bsr     request
        move.b  #1, Z80_RAM + 0x112
        move.w  #0, BUSREQ
1:      bsr     request
        move.b  Z80_RAM + 0x112, %d0
        move.w  #0, BUSREQ
        tst.b   %d0
        bne.s   1b
        bsr     request
        moveq   #0, %d1
        move.b  Z80_RAM + 0x120, %d1
        move.w  #0, BUSREQ
        sub.w   4(%a2), %d1
        tst.w   10(%a2)
        bne.s   2f
        move.w  %d1, 6(%a2)
        move.w  #1, 10(%a2)
2:      move.w  %d1, 8(%a2)
        movem.l (%sp)+, %d0-%d1
        rte
hint:   rte

        .even
driver: .incbin "handshake_z80.bin"
driver_end:
        .even
