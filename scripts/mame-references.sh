#!/bin/sh
# Records the reference sounds of tests/data/mame with MAME's SN76489: writes a few short VGM
# files by hand (tones from period 1023 down to 6 and a glissando to period 2, an attenuation
# staircase on one tone, every kind of noise), plays each through MAME's vgmplay system and keeps
# its left channel as a 16-bit mono WAV file. Run by hand, with mame (Debian's 0.251) and
# python3 installed; the tests only read what it leaves.
#
# usage: scripts/mame-references.sh [FOLDER]   (tests/data/mame by default)
set -eu

case "${1:-}" in
-h | --help)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
-?*)
    echo "mame-references.sh: unknown option $1 (see --help)" >&2
    exit 2
    ;;
esac
[ $# -le 1 ] || { echo "mame-references.sh: one folder at most (see --help)" >&2; exit 2; }
out=${1:-$(dirname "$0")/../tests/data/mame}
mame=$(command -v mame || echo /usr/games/mame)
[ -x "$mame" ] || { echo "mame-references.sh: mame is not installed" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# vgmplay holds the ROMs of chips these files never use (a QSound DSP, two Yamaha tables) and
# will not start without them: blank files of their sizes stand in (MAME warns of their
# checksums, nothing reads them).
mkdir -p "$work/roms/vgmplay"
head -c 24576 /dev/zero >"$work/roms/vgmplay/dl-1425.bin"
head -c 144 /dev/zero >"$work/roms/vgmplay/ym2413_instruments.bin"
head -c 8192 /dev/zero >"$work/roms/vgmplay/ym2608_adpcm_rom.bin"

python3 - "$out" <<'PY'
import struct, sys

out = sys.argv[1]
RATE = 44100

def latch_period(ch, n):
    return [0x80 | ch << 5 | (n & 15), n >> 4 & 63]

def attenuation(ch, a):
    return [0x90 | ch << 5 | a]

def vgm(name, segments):
    """segments: (bytes written, samples waited after them)."""
    data = bytearray()
    total = 0
    for writes, wait in segments:
        for b in writes:
            data += bytes([0x50, b])
        total += wait
        while wait:
            k = min(wait, 65535)
            data += bytes([0x61]) + struct.pack('<H', k)
            wait -= k
    data += b'\x66'
    h = bytearray(0x40)
    h[0:4] = b'Vgm '
    struct.pack_into('<I', h, 0x04, 0x40 + len(data) - 4)
    struct.pack_into('<I', h, 0x08, 0x150)
    struct.pack_into('<I', h, 0x0C, 3579545)
    struct.pack_into('<I', h, 0x18, total)
    struct.pack_into('<I', h, 0x24, 60)
    struct.pack_into('<H', h, 0x28, 0x0003)  # the TI noise: bits 0 and 1 fed back
    h[0x2A] = 15                             # into a 15-bit register
    struct.pack_into('<I', h, 0x34, 0x40 - 0x34)
    with open(f'{out}/{name}.vgm', 'wb') as f:
        f.write(h + data)

# Tone 1 from 262 Hz to 18.6 kHz, 5,200 samples each, then a glissando of two frames a period
# from 12 down to 2.
tones = [(latch_period(0, 427) + attenuation(0, 0), 5200)]
tones += [(latch_period(0, n), 5200) for n in (254, 57, 16, 6)]
tones += [(latch_period(0, n), 1470) for n in range(12, 1, -1)]
vgm('tones', tones)

# Tone 2 at period 1023, the lowest note, through attenuations 0 to 15, 2,756 samples each: its
# pitch and time base over the whole second, and the level of each step.
vgm('staircase', [(latch_period(1, 1023) + attenuation(1, a) if a == 0 else attenuation(1, a), 2756)
                  for a in range(16)])

# Periodic then white noise at N/512, N/1024, N/2048 and following tone 3 at period 20 (silent),
# 5,512 samples each; each control written starts the register again.
noise = [(latch_period(2, 20) + attenuation(2, 15) + attenuation(3, 0) + [0xE0], 5512)]
noise += [([0xE0 | c], 5512) for c in (1, 2, 3, 4, 5, 6, 7)]
vgm('noise', noise)
PY

for vgm in "$out"/*.vgm; do
    name=$(basename "$vgm" .vgm)
    seconds=$(python3 -c "import struct,sys; print(struct.unpack_from('<I', open(sys.argv[1],'rb').read(), 0x18)[0] // 44100 + 1)" "$vgm")
    (cd "$work" && "$mame" vgmplay -rompath roms -quik "$vgm" -video none -sound none -nothrottle \
        -skip_gameinfo -samplerate 44100 -seconds_to_run "$seconds" -wavwrite "$name.wav" >mame.log 2>&1) ||
        { cat "$work/mame.log" >&2; exit 1; }
    # The chip is mono: the left channel, cut to the file's length.
    python3 - "$work/$name.wav" "$vgm" "$out/$name.wav" <<'PY'
import struct, sys, wave
src, vgm, dst = sys.argv[1:]
samples = struct.unpack_from('<I', open(vgm, 'rb').read(), 0x18)[0]
with wave.open(src) as w:
    assert w.getnchannels() == 2 and w.getsampwidth() == 2 and w.getframerate() == 44100
    frames = w.readframes(w.getnframes())
left = b''.join(frames[i:i + 2] for i in range(0, min(len(frames), 4 * samples), 4))
with wave.open(dst, 'wb') as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(left)
PY
done
echo "$out: $(ls "$out" | tr '\n' ' ')"
