| Waits with interrupts as the state left them; both handlers return at once.
| For replays whose chip state comes from the test itself.
        .include "common.inc"
start:  bra.s   start
vint:   rte
hint:   rte
