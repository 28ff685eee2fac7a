; The smallest ColecoVision cartridge start for the example: the header the BIOS reads at 0x8000,
; a stack, the C data cleared and initialised, main(), and an NMI that calls nmi().
        .module crt0
        .globl  _main
        .globl  _nmi
        .globl  l__DATA
        .globl  s__DATA
        .globl  l__INITIALIZER
        .globl  s__INITIALIZER
        .globl  s__INITIALIZED

        .area   _HEADER (ABS)
        .org    0x8000
        .db     0x55, 0xAA      ; a cartridge; 0x55 0xAA skips the BIOS title screen
        .dw     0, 0, 0, 0      ; sprite tables, work buffer, controller map: unused
        .dw     start
        jp      0               ; RST 08h .. 30h: unused
        jp      0
        jp      0
        jp      0
        jp      0
        jp      0
        reti                    ; RST 38h, the maskable interrupt: unused
        nop                     ; fills RST 38h's three bytes
        jp      nmi             ; 0x8021: the NMI, once a frame when the VDP asks for it

        .area   _HOME
        .area   _CODE
        .area   _INITIALIZER
        .area   _GSINIT
        .area   _GSFINAL
        .area   _DATA
        .area   _INITIALIZED
        .area   _BSEG
        .area   _BSS
        .area   _HEAP

        .area   _CODE
start:
        ld      sp, #0x73B9     ; below the BIOS's own RAM
        ld      hl, #s__DATA    ; clear the C data
        ld      bc, #l__DATA
        ld      a, b
        or      c
        jr      z, 1$
        ld      (hl), #0
        dec     bc
        ld      a, b
        or      c
        jr      z, 1$
        ld      d, h
        ld      e, l
        inc     de
        ldir
1$:     ld      bc, #l__INITIALIZER
        ld      a, b
        or      c
        jr      z, 2$
        ld      de, #s__INITIALIZED
        ld      hl, #s__INITIALIZER
        ldir
2$:     call    _main
3$:     jr      3$

nmi:    push    af
        push    bc
        push    de
        push    hl
        push    ix
        push    iy
        ex      af, af'
        push    af
        exx
        push    bc
        push    de
        push    hl
        call    _nmi
        in      a, (0xBF)       ; the VDP status: reading it ends the interrupt
        pop     hl
        pop     de
        pop     bc
        exx
        pop     af
        ex      af, af'
        pop     iy
        pop     ix
        pop     hl
        pop     de
        pop     bc
        pop     af
        retn
