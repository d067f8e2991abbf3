| Calls of known paths: the main loop calls outer, which calls inner with
| BSR and with JSR; the V-interrupt handler calls inner once.
        .include "common.inc"
start:  bsr     init
        GO
main:   bsr     outer
        stop    #0x2000
        bra.s   main
outer:  bsr     inner
        jsr     inner
        rts
inner:  move.w  #9, %d0
wait:   dbra    %d0, wait
        rts
vint:   bsr     inner
        rte
hint:   rte
