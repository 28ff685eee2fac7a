/* The smallest program that plays a Sonorak module on the ColecoVision: the module's melody,
 * over and over. Build it as sonorak_melody(3) shows. */
#include "sonorak_melody.h"

/* The VDP's control port: register 1 with the 16K bit and the frame interrupt (NMI) on. */
__sfr __at 0xBF vdp_control;

void nmi(void)
{
    melody_nmi();
}

void main(void)
{
    melody_init();
    melody_start();
    vdp_control = 0xA0;
    vdp_control = 0x81;
    for (;;) {
    }
}
