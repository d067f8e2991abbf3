| Frames drawn from a sound driver's count of YM2612 timer overflows: the
| 68000 reads the Z80's counts again and again and shows them as the
| backdrop (CRAM 0, plane A transparent), so each row's colour depends on
| when the Z80 saw each timer overflow.
        .include "common.inc"
        .include "z80.inc"
start:  bsr     init
        move.w  #0x100, BUSREQ
        move.w  #0x100, RESET
        bsr     request
        Z80_LOAD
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

        Z80_REQUEST

vint:
hint:   rte

        .even
driver: .incbin "ym_frames_z80.bin"
driver_end:
        .even
