#!/usr/bin/env python3
"""Reference rows of the tone-curve generators, computed apart from the code.

Prints the table kToneCurveRows of VyrToneCurvesTest.cpp: for every
generator and contrast step 1..7, the levels at entries 0, 16, 32, 64, 128,
192 and 255 at brightness 128, and an FNV-1a digest of the whole 256-entry
table at brightness 128 and at brightness 64. The two brightness values
together make every per-step constant matter: the script checks that moving
any one of them by 1 (integers) or 1 % (the others) changes a digest, unless
that change leaves the tables at every brightness alone.

The formulas and constants are written here from the generators' definition,
not from the C++ code; Python floats are IEEE doubles and math.pow is the C
library's pow, so the levels are those the C++ code must produce.

    python3 tests/settings/tone_curve_rows.py > rows.txt
"""
import math
import sys

PROBES = (0, 16, 32, 64, 128, 192, 255)
BRIGHTNESS = (128, 64)

GAMMA = [None, 0.3, 0.5, 0.7, 1.0, 1.5, 2.0, 3.0]
SLOPE = [None, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6]
GAIN = [None, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6]
HALFTONE_OFFSET = [None, 81, 54, 13, 0, -55, -109, -163]

# name: (form, constants)
GENERATORS = [
    ("Binary", "A", dict(G=GAMMA, O=[None, -8, -8, -8, -8, -18, -27, -32], M=255.0)),
    ("Binary_SensorVer3", "A", dict(G=GAMMA, O=[None, 0, 0, 0, 0, -10, -19, -23], M=249.9)),
    ("Halftone", "B", dict(S=SLOPE, O=HALFTONE_OFFSET, C=24511.0)),
    ("Halftone_SensorVer3", "B", dict(S=SLOPE, O=HALFTONE_OFFSET, C=23876.0)),
    ("Gray", "C", dict(A=GAIN, P=422.0, O=[None, -24, -55, -86, -116, -178, -240, -302],
                       L=[None, 17, 23, 28, 33, 42, 49, 56], E=[None, 62, 58, 53, 50, 45, 39, 37],
                       T=[None, 1.060606, 1.212121, 1.363636, 1.515152, 1.818182, 2.121212, 2.424242])),
    ("Gray_SensorVer3", "C", dict(A=GAIN, P=419.0, O=[None, -16, -47, -78, -108, -170, -231, -292],
                                  L=[None, 12, 18, 23, 30, 37, 45, 52], E=[None, 63, 59, 55, 50, 45, 42, 39],
                                  T=[None, 1.166667, 1.333333, 1.5, 1.666667, 2.0, 2.333333, 2.666667])),
    ("Color", "C", dict(A=GAIN, P=391.0, O=[None, -15, -44, -72, -101, -158, -215, -272],
                        L=[None, 9, 14, 19, 24, 33, 41, 48], E=[None, 45, 40, 36, 32, 27, 23, 20],
                        T=[None, 0.933, 1.067, 1.2, 1.333, 1.6, 1.867, 2.133])),
    ("Color_SensorVer3", "C", dict(A=GAIN, P=371.0, O=[None, 1, -26, -53, -80, -134, -189, -243],
                                   L=[None, 5, 10, 15, 20, 28, 36, 43], E=[None, 45, 42, 39, 36, 29, 25, 21],
                                   T=[None, 1.26, 1.44, 1.62, 1.8, 2.16, 2.52, 2.88])),
]

# The worked values the generators' definition gives, as a check of the
# formulas below: (name, brightness, step, levels at PROBES).
WORKED = [
    ("Binary", 128, 4, (0, 8, 24, 56, 120, 184, 247)), ("Binary", 200, 2, (0, 0, 0, 8, 56, 137, 247)),
    ("Binary_SensorVer3", 128, 4, (0, 16, 31, 63, 125, 188, 250)),
    ("Binary_SensorVer3", 200, 2, (0, 1, 4, 16, 63, 142, 250)),
    ("Halftone", 128, 4, (0, 40, 79, 132, 205, 255, 255)), ("Halftone", 200, 2, (62, 146, 177, 219, 255, 255, 255)),
    ("Halftone_SensorVer3", 128, 4, (0, 45, 84, 137, 210, 255, 255)),
    ("Halftone_SensorVer3", 200, 2, (67, 151, 182, 224, 255, 255, 255)),
    ("Gray", 128, 4, (0, 24, 48, 109, 192, 255, 255)), ("Gray", 200, 2, (136, 154, 170, 199, 248, 255, 255)),
    ("Gray_SensorVer3", 128, 4, (0, 26, 55, 116, 198, 255, 255)),
    ("Gray_SensorVer3", 200, 2, (142, 160, 177, 205, 254, 255, 255)),
    ("Color", 128, 4, (0, 21, 51, 108, 185, 243, 255)), ("Color", 200, 2, (133, 149, 165, 192, 236, 255, 255)),
    ("Color_SensorVer3", 128, 4, (0, 28, 64, 118, 191, 246, 255)),
    ("Color_SensorVer3", 200, 2, (142, 158, 172, 197, 240, 255, 255)),
]


def store(v):
    t = int(v)  # toward zero
    return 255 if t > 255 else 0 if t < 0 else t


def form_a(k, br, cr):
    e = 1.0 / k["G"][cr]
    return [store(((math.pow(i / 255.0, e) * k["M"]) + k["O"][cr]) + 0.5) for i in range(256)]


def form_b(k, br, cr):
    b = (((br * 128.0) - 128.0) - k["C"]) / 127.0
    g = k["S"][cr] * 370.0
    return [store((((math.pow(i / 255.0, 1 / 2.2) * g) + k["O"][cr]) + b) + 0.5) for i in range(256)]


def form_c(k, br, cr):
    s = ((br - 128.0) * 128.0) / 127.0
    t = k["T"][cr]
    limit = k["L"][cr] - s
    d = k["E"][cr] - (k["L"][cr] * t)
    g = k["A"][cr] * k["P"]
    out = []
    i = 0
    if limit >= 0.0:
        while i <= limit and i < 256:
            out.append(store(((i + s) * t) + d))
            i += 1
    while i < 256:
        x = max((i + s) / 255.0, 0.0)
        out.append(store(((math.pow(x, 1 / 2.2) * g) + k["O"][cr]) + 0.5))
        i += 1
    return out


FORMS = {"A": form_a, "B": form_b, "C": form_c}


def fnv1a(levels):
    h = 0x811C9DC5
    for v in levels:
        h = ((h ^ v) * 0x01000193) & 0xFFFFFFFF
    return h


def moved(k, cr):
    """Every constant of step `cr` (and every shared one) moved a little."""
    for key, value in k.items():
        if isinstance(value, list):
            v = value[cr]
            for delta in ((1, -1) if isinstance(v, int) else (v * 0.01, -v * 0.01)):
                changed = list(value)
                changed[cr] = v + delta
                yield f"{key}[{cr}]{delta:+g}", dict(k, **{key: changed})
        else:
            for delta in (value * 0.01, -value * 0.01):
                yield f"{key}{delta:+g}", dict(k, **{key: value + delta})


def main():
    by_name = {name: (FORMS[form], k) for name, form, k in GENERATORS}
    for name, br, cr, levels in WORKED:
        make, k = by_name[name]
        table = make(k, br, cr)
        assert tuple(table[p] for p in PROBES) == levels, (name, br, cr)

    for name, _, k in GENERATORS:
        make = by_name[name][0]
        for cr in range(1, 8):
            digests = [fnv1a(make(k, br, cr)) for br in BRIGHTNESS]
            for what, other in moved(k, cr):
                if [fnv1a(make(other, br, cr)) for br in BRIGHTNESS] != digests:
                    continue
                if any(make(other, br, cr) != make(k, br, cr) for br in range(256)):
                    sys.exit(f"{name} step {cr}: {what} changes the tables but not the digests")

    print("const ToneCurveRow kToneCurveRows[] = {")
    for name, _, k in GENERATORS:
        make = by_name[name][0]
        for cr in range(1, 8):
            table = make(k, 128, cr)
            levels = ", ".join(str(table[p]) for p in PROBES)
            digests = ", ".join(f"0x{fnv1a(make(k, br, cr)):08X}u" for br in BRIGHTNESS)
            constant = "k" + name.replace("_SensorVer3", "3")
            print(f"    {{{constant}, {cr}, {{{levels}}}, {{{digests}}}}},")
    print("};")


if __name__ == "__main__":
    main()
