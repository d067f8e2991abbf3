; IM 2 with HALT: the main loop halts and counts its wake-ups in B; each
; interrupt counts itself at 0x2000 and returns with EI / RETI through the
; vector at 0x1234 (I 0x12, data bus 0x34); an NMI counts itself at 0x2001.
        di
        ld sp, 0xf000
        ld a, 0x12
        ld i, a
        im 2
        xor a
        ld (count), a
        ld (nmis), a
        ld b, a
        ei
loop:   halt
        inc b
        jr loop

        ds 0x66 - $
nmi:    push af
        ld a, (nmis)
        inc a
        ld (nmis), a
        pop af
        retn

        ds 0x100 - $
handler:
        push af
        ld a, (count)
        inc a
        ld (count), a
        pop af
        ei
        reti

        ds 0x1234 - $
        dw handler

        ds 0x2000 - $
count:  db 0
nmis:   db 0
