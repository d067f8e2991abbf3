| Frames drawn from a sound driver's count of YM2612 timer overflows: the
| 68000 reads the Z80's counts again and again and shows them as the
| backdrop (CRAM 0, plane A transparent), so each row's colour depends on
| when the Z80 saw each timer overflow.
        .include "common.inc"
        .set    Z80_RAM, 0xA00000
        .set    BUSREQ, 0xA11100
        .set    RESET, 0xA11200
start:  bsr     init
        move.w  #0x100, BUSREQ
        move.w  #0x100, RESET
        bsr     request
        lea     driver, %a0
        lea     Z80_RAM, %a1
        move.w  #(driver_end - driver - 1), %d0
1:      move.b  (%a0)+, (%a1)+
        dbra    %d0, 1b
        move.w  #0, RESET
        move.w  #0, BUSREQ
        moveq   #20, %d0
2:      dbra    %d0, 2b
        move.w  #0x100, RESET           | the driver starts
        GO
loop:   bsr     request
        move.b  Z80_RAM + 0x100, %d0    | timer A's overflows: red
        move.b  Z80_RAM + 0x101, %d1    | timer B's: green
        move.w  #0, BUSREQ
        and.w   #7, %d0
        add.w   %d0, %d0
        and.w   #7, %d1
        lsl.w   #5, %d1
        or.w    %d1, %d0
        CRAM_WRITE 0
        move.w  %d0, VDP_DATA
        bra.s   loop

request:
        move.w  #0x100, BUSREQ
1:      btst    #0, BUSREQ
        bne.s   1b
        rts

vint:
hint:   rte

        .even
driver: .incbin "ym_frames_z80.bin"
driver_end:
        .even
