#!/usr/bin/env python3
"""Writes the weapons' short sound clips (16-bit mono WAV) into assets/sounds/weapons/.

The clips are synthesised (filtered noise bursts, clicks and sweeps) from a fixed seed, so running the script
again gives the same files. Usage: scripts/make-weapon-sounds.py [output folder]
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def envelope(t, attack, decay):
    return min(1.0, t / attack) * math.exp(-t / decay) if attack > 0 else math.exp(-t / decay)


def shot(rng, seconds, decay, body_hz, brightness):
    """A gunshot: a noise crack over a low thump, both decaying."""
    out, low = [], 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        noise = rng.uniform(-1.0, 1.0)
        low += (noise - low) * brightness  # one-pole low-pass: smaller is darker
        thump = math.sin(2 * math.pi * body_hz * t) * math.exp(-t / (decay * 0.6))
        out.append((0.7 * low + 0.5 * thump) * envelope(t, 0.0005, decay))
    return out


def click(rng, seconds, hz):
    """A mechanical click: a short, bright ping."""
    return [(math.sin(2 * math.pi * hz * i / RATE) * 0.6 + rng.uniform(-0.3, 0.3)) * math.exp(-(i / RATE) / 0.01)
            for i in range(int(seconds * RATE))]


def sweep(rng, seconds, start_hz, end_hz, level):
    """A swish: noise shaped by a rising and falling envelope over a frequency sweep."""
    out, phase = [], 0.0
    n = int(seconds * RATE)
    for i in range(n):
        t = i / n
        phase += 2 * math.pi * (start_hz + (end_hz - start_hz) * t) / RATE
        out.append((math.sin(phase) * 0.3 + rng.uniform(-0.7, 0.7)) * math.sin(math.pi * t) * level)
    return out


def normalise(samples, peak=0.9):
    top = max(abs(s) for s in samples) or 1.0
    return [s * peak / top for s in samples]


def write(folder, name, samples):
    path = os.path.join(folder, name + ".wav")
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))
    return path


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "sounds", "weapons")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(1207)
    clips = {
        "rifle_shot": shot(rng, 0.35, 0.07, 90, 0.35),
        "smg_shot": shot(rng, 0.25, 0.05, 110, 0.45),
        "pistol_shot": shot(rng, 0.3, 0.06, 130, 0.4),
        "shotgun_shot": shot(rng, 0.6, 0.14, 60, 0.25),
        "sniper_shot": shot(rng, 0.8, 0.2, 50, 0.3),
        "dry_fire": click(rng, 0.08, 2400),
        "reload_out": click(rng, 0.12, 900),
        "reload_in": click(rng, 0.12, 1300),
        "reload_cock": click(rng, 0.15, 1800),
        "take": click(rng, 0.15, 700),
        "knife_swing": sweep(rng, 0.25, 300, 1400, 0.8),
        "grenade_throw": sweep(rng, 0.35, 200, 600, 0.6),
    }
    for name, samples in clips.items():
        print(write(folder, name, normalise(samples)))


if __name__ == "__main__":
    main()
