| The YM2612's status from the 68000: the busy flag after a data write, and
| timers A and B setting their flags after their periods, only when enabled
| to, and cleared by reg 0x27's reset bits. Results at RESULTS (words).
        .include "common.inc"
        .set    RESULTS, 0xFF0000
        .set    YM, 0xA04000
start:  bsr     init
        lea     RESULTS, %a2
        lea     YM, %a0
        move.w  #0x100, 0xA11200
        move.w  #0x100, 0xA11100
1:      btst    #0, 0xA11100
        bne.s   1b
        move.b  #0x2B, (%a0)            | DAC enable: a harmless data write
        move.b  #0x00, 1(%a0)
        moveq   #0, %d0
        move.b  (%a0), %d0
        move.w  %d0, 0(%a2)             | busy at once
        moveq   #40, %d1
2:      dbra    %d1, 2b
        moveq   #0, %d0
        move.b  (%a0), %d0
        move.w  %d0, 2(%a2)             | 32 chip cycles later: not busy
        | Timer A = 1014: 10 samples.
        moveq   #0x24, %d0
        move.b  #0xFD, %d1
        bsr     reg
        moveq   #0x25, %d0
        move.b  #0x02, %d1
        bsr     reg
        moveq   #0x27, %d0
        move.b  #0x01, %d1              | running, its flag not enabled
        bsr     reg
        move.w  #400, %d1
3:      dbra    %d1, 3b
        moveq   #0, %d0
        move.b  (%a0), %d0
        move.w  %d0, 4(%a2)             | no flag
        moveq   #0x27, %d0
        move.b  #0x14, %d1              | stopped, flag cleared
        bsr     reg
        moveq   #0x27, %d0
        move.b  #0x05, %d1              | loaded, flag enabled
        bsr     reg
        moveq   #0, %d2
4:      addq.w  #1, %d2
        btst    #0, (%a0)
        beq.s   4b
        move.w  %d2, 6(%a2)             | polls until timer A's flag
        moveq   #0x27, %d0
        move.b  #0x15, %d1              | flag A cleared, still running
        bsr     reg
        move.b  (%a0), %d0
        and.w   #3, %d0
        move.w  %d0, 8(%a2)             | cleared
        | Timer B = 0xFF: 16 samples.
        moveq   #0x26, %d0
        move.b  #0xFF, %d1
        bsr     reg
        moveq   #0x27, %d0
        move.b  #0x1A, %d1              | A stopped and cleared, B loaded, flag B enabled
        bsr     reg
        moveq   #0, %d2
5:      addq.w  #1, %d2
        btst    #1, (%a0)
        beq.s   5b
        move.w  %d2, 10(%a2)            | polls until timer B's flag
        move.b  (%a0), %d0
        and.w   #3, %d0
        move.w  %d0, 12(%a2)            | B's flag alone
        move.w  #1, 14(%a2)             | done
main:   bra.s   main

| Reg d0 = d1 in part I, once the chip is not busy.
reg:    btst    #7, (%a0)
        bne.s   reg
        move.b  %d0, (%a0)
        move.b  %d1, 1(%a0)
        rts
vint:
hint:   rte
