| The Z80's bus from the 68000: the grant only to a Z80 out of reset, the
| Z80's RAM while granted, a Z80 held still while its bus is taken, a reset
| pulse starting it again at 0, and the Z80's bank window on the ROM and on
| 68000 RAM. Results at RESULTS (bytes, see ReplayTest).
        .include "common.inc"
        .set    RESULTS, 0xFF0000
        .include "z80.inc"
start:  bsr     init
        lea     RESULTS, %a2
        move.w  #0x100, BUSREQ          | requested while held in reset
        move.b  BUSREQ, %d0
        and.b   #1, %d0
        move.b  %d0, 0(%a2)             | 1: not granted
        move.w  #0x100, RESET
        move.b  BUSREQ, %d0
        and.b   #1, %d0
        move.b  %d0, 1(%a2)             | 0: granted
        Z80_LOAD
        move.w  #0x100, RESET           | the Z80 starts
        bsr     wait
        bsr     request
        move.b  Z80_RAM + 0x1000, 2(%a2)   | the ROM byte through the bank
        move.b  Z80_RAM + 0x1001, 3(%a2)   | the driver got past its writes
        move.b  Z80_RAM + 0x1005, 4(%a2)   | its counter, bus held
        move.b  Z80_RAM + 0x1006, 5(%a2)
        bsr     wait
        move.b  Z80_RAM + 0x1005, 6(%a2)   | the same, later
        move.b  Z80_RAM + 0x1006, 7(%a2)
        move.w  #0, BUSREQ
        bsr     wait
        bsr     request
        move.b  Z80_RAM + 0x1005, 8(%a2)   | moved on while free
        move.b  Z80_RAM + 0x1006, 9(%a2)
        move.w  #0, RESET               | a reset pulse, bus held
        move.w  #0x100, RESET
        move.w  #0, BUSREQ
        bsr     wait
        bsr     request
        move.b  Z80_RAM + 0x1003, 10(%a2)  | 2: started again from 0
        move.w  #0, BUSREQ
        move.b  #1, 11(%a2)             | done
main:   bra.s   main

        Z80_REQUEST
wait:   move.w  #2000, %d1
1:      dbra    %d1, 1b
        rts
vint:
hint:   rte

        .even
driver: .incbin "z80_bus_z80.bin"
driver_end:
        .even
