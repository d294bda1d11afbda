#!/usr/bin/env python3
"""Independent reading of the lookup-function formulas.

Reads cases from the file named by argv[1], one a line:
  kind | v0x v0y v0z v0w ; v1x ... | name=text & name=text
and writes, per case, one line to argv[2]: the baked entries of each channel
(1024 per channel, channel by channel) then the published name=value pairs.
Curve parameters are read only in the form "linear,value:v@t;v@t" (keys on
straight segments, constant outside)."""
import math
import struct
import sys

STEP = 0.0009775171065493646


def f32(v):
    try:
        return struct.unpack('f', struct.pack('f', v))[0]
    except OverflowError:
        return math.copysign(math.inf, v)


def X(i):
    return i * STEP


def pw(a, b):
    try:
        return math.pow(a, b)
    except (ValueError, OverflowError):
        return math.nan


def div(a, b):
    if b == 0:
        if a == 0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * (1 if math.copysign(1, b) > 0 else -1)
    return a / b


def to_lin(v):
    return pw(min(v, 1.0), 2.2) if v > 0 else 0.0


def from_lin(v):
    return pw(min(v, 1.0), 0.45454545454545453) if v > 0 else 0.0


def soft_gain(v, g, k, fit):
    above = g > 1
    if not above and not fit:
        return v * g
    t = div(k, g) if above else div(k * g, g)
    if not (v > t):
        return v * g
    u = div(v - t, 1 - t)
    kk = k if (above or not fit) else k * g
    r = 1 - kk
    return (1 - pw(1 - u, div(1 - t, r) * g)) * r + kk


def s_curve(v, g, k):
    if not (v >= 0.5):
        return 0.5 - soft_gain((0.5 - v) * 2, g, k, True) * 0.5
    return soft_gain((v - 0.5) * 2, g, k, True) * 0.5 + 0.5


def half_s(v, g):
    if v < 0.5:
        return 0.5 - soft_gain((0.5 - v) * 2, g, 0, True) * 0.5
    return (v - 0.5) * g + 0.5


def hermite_knee(v, g, m, k):
    t = div(k, g)
    if not (g > 1 and v > t):
        return v * g
    u = div(v - t, 1 - t)
    s = div(1 - t, 1 - k)
    return ((u ** 3 - 2 * u * u + u) * s * g + (3 * u * u - 2 * u ** 3) + (u ** 3 - u * u) * s * m) * (1 - k) + k


def mix(a, b, w):
    c = min(w, 1.0) if w > 0 else 0.0
    return a + (b - a) * c


def differs(a):
    return abs(a - 1) > 1e-9


def linear_curve(text, default):
    if text is None:
        return default
    body = text.split(':', 1)[1] if ':' in text else text
    keys = []
    for k in body.split(';'):
        if '@' in k:
            v, t = k.split('@')
            keys.append((float(t), float(v)))
    keys.sort()
    if not keys:
        return default

    def ev(x):
        if x <= keys[0][0]:
            return keys[0][1]
        for (t0, v0), (t1, v1) in zip(keys, keys[1:]):
            if x <= t1:
                return v0 + (v1 - v0) * (x - t0) / (t1 - t0)
        return keys[-1][1]
    return ev, len(keys)


def kind_hls(V, P, name):
    if len(V) < 4:
        return None, {}
    out = []
    for c in range(3):
        ch = []
        for i in range(1024):
            t = i + 0.5
            if abs(V[0][c]) <= 1e-9:
                ch.append(1.0)
                continue
            if c == 0:
                d = abs(t * 0.3515625 - V[1][0])
                if d > 180:
                    d = abs(d - 360)
            else:
                d = abs(t * 0.0009765625 - V[1][c])
            w = V[2][c] + V[3][c]
            r = w - d
            if w <= 1e-9 or r <= 1e-9:
                ch.append(0.0)
            else:
                ch.append(min(r / V[3][c], 1.0) if V[3][c] > 1e-9 else 1.0)
        out.append(ch)
    return out, {}


def kind_lmh(V, P, name):
    if len(V) < 2:
        return None, {}
    v0, v1 = V[0][0], V[1][0]
    il = 1 / v0 if v0 > 0.0001 else 10000
    ih = 1 / (1 - v1) if v1 < 0.9999 else 10000
    lo, mi, hi = [], [], []
    for i in range(1024):
        l = 1 - X(i) * il
        l = min(l, 1.0) if l > 0 else 0.0
        h = X(i) - v1
        h = min(h, 1.0) if h > 0 else 0.0
        lf, hf = f32(l), f32(h * ih)
        lo.append(lf)
        hi.append(hf)
        mi.append(f32(f32(1.0 - lf) - hf))
    return [lo, mi, hi], {}


def kind_huesat(V, P, name):
    ev = linear_curve(P.get(name), None)
    mn = float(P.get(name + 'Min', '0'))
    mx = float(P.get(name + 'Max', '2'))
    if ev is None or ev[1] < 3:
        ev = (lambda x: 1.0, 4)
    scale = f32(1.0 / f32(mx - mn))
    return [[f32(f32(f32(ev[0](X(i))) - f32(mn)) * scale) for i in range(1024)]], {}


def rgb_curves(P, name, fourth, shape):
    out = []
    for suffix in ('Red', 'Green', 'Blue', fourth):
        ev = linear_curve(P.get(name + suffix), None)
        if ev is None or ev[1] < 2:
            ev = (lambda x: x, 2)
        out.append([shape(ev[0](X(i))) for i in range(1024)])
    return out


def kind_rgb(V, P, name):
    return rgb_curves(P, name, 'Luminance', lambda v: v), {}


def kind_tone(V, P, name):
    return rgb_curves(P, name, 'Luma', to_lin), {}


def kind_wheels(V, P, name):
    pub = {}
    out = None
    if len(V) >= 7:
        mode = abs(V[0][0]) > 1e-6
        fit = abs(V[6][0]) > 1e-9
        out = []
        for c in range(3):
            ch = []
            for i in range(1024):
                y = 1 - X(i)
                if mode:
                    t = soft_gain(1 - (1 - (1 - V[1][c]) * y), 1 - V[2][c], 0, True)
                    b = (1 - t) * (V[3][c] + 1)
                    ch.append(pw(b, 2.2) if b > 0 else 0.0)
                else:
                    a = soft_gain(y, 1 - V[1][c], V[4][0], fit)
                    b = soft_gain(1 - a, V[3][c] + 1, V[5][0], fit)
                    ch.append(to_lin(1 - soft_gain(1 - b, 1 - V[2][c], 0, True)))
            out.append([f32(v) for v in ch])
        d0 = to_lin(STEP)
        d1 = 1 - to_lin(0.9990224828934506)
        names = []
        for c, s in enumerate('xyz'):
            T = out[c]
            if mode:
                mg = div(f32(T[1] - T[0]), d0)
                mo = 0.0
                xg = div(f32(T[1023] - T[1022]), d1)
                xo = T[1023] - xg
            else:
                mg, mo, xg, xo = 1.0, T[0], 1.0, T[1023] - 1
            pub['WheelsMinGain.' + s] = mg
            pub['WheelsMinOffset.' + s] = mo
            pub['WheelsMaxGain.' + s] = xg
            pub['WheelsMaxOffset.' + s] = xo
    return out, pub


def shoulder(e, g, sh):
    return e + soft_gain(1 - e, sh, 0, False) * ((soft_gain(e, g, 0, True) - e) * e)


def toe(e, g, sh):
    y = 1 - e
    return 1 - (soft_gain(1 - y, sh, 0, False) * ((soft_gain(y, g, 0, True) - y) * y) + y)


def knee_up(e, g, k):
    return e + (soft_gain(e, g, k, True) - e) * e


def knee_down(e, g, k):
    y = 1 - e
    return 1 - ((soft_gain(y, g, k, True) - y) * y + y)


def kind_exposure(V, P, name):
    if len(V) < 17:
        return None, {}
    v = [x[0] for x in V]
    mode = abs(v[0]) > 1e-6
    ch = [[0.0] * 1024 for _ in range(4)]
    for i in range(1, 1024):
        lin = to_lin(X(i))
        if not (differs(v[2]) or differs(v[1])):
            ch[0][i], ch[1][i] = 1.0, 0.0
        else:
            p = pw(lin, v[2])
            q = p * v[1] if mode else soft_gain(p, v[1], 0, False)
            ch[0][i] = q / lin * v[3]
            ch[1][i] = (1 - v[3]) * q
        e = from_lin(lin)
        st = {'G': 1.0, 'O': 0.0, 'cur': lin}
        if abs(v[4]) > 1e-9:
            g = pw(2.0, v[4])
            if mode:
                e = half_s(e, g)
                L = pw(max(e, 0.0), 2.2) if e > 0 else 0.0
            else:
                e = s_curve(e, g, 0)
                L = to_lin(e)
            st['G'] = L / st['cur']
            st['O'] = 0.0
            st['cur'] = L

        def split(L, s):
            d = (L - st['cur']) * (1 - s)
            k = (L - d) / st['cur']
            st['cur'] = L
            st['G'] *= k
            st['O'] = k * st['O'] + d
        if e <= 1:
            if differs(v[6]):
                e = shoulder(e, v[6], v[8])
                split(to_lin(e), v[10])
            if differs(v[5]):
                e = toe(e, v[5], v[7])
                split(to_lin(e), v[9])
            if differs(v[12]):
                e = knee_up(e, v[12], v[14])
                split(to_lin(e), v[16])
            if differs(v[11]):
                split(to_lin(knee_down(e, v[11], v[13])), v[15])
        if abs(st['O']) < 1e-6:
            st['O'] = 0.0
        ch[2][i], ch[3][i] = st['G'], st['O']
    ch = [[f32(x) for x in c] for c in ch]
    ch[0][0] = ch[0][1]
    ch[1][0] = 0.0
    ch[2][0] = ch[2][1]
    ch[3][0] = 0.0
    if mode:
        pub = {'ExposureMin.x': 1, 'ExposureMin.y': 0, 'ExposureMin.z': ch[2][0], 'ExposureMin.w': ch[3][0],
               'ExposureMax.x': 1, 'ExposureMax.y': 0, 'ExposureMax.z': ch[2][1023], 'ExposureMax.w': ch[3][1023]}
    else:
        pub = {'ExposureMin.x': 1, 'ExposureMin.y': 0, 'ExposureMin.z': 1, 'ExposureMin.w': 0,
               'ExposureMax.x': 1, 'ExposureMax.y': f32(f32(ch[1][1023] + ch[0][1023]) - 1),
               'ExposureMax.z': 1, 'ExposureMax.w': f32(f32(ch[3][1023] + ch[2][1023]) - 1)}
    return ch, pub


def kind_exposure2(V, P, name):
    if len(V) < 12:
        return None, {}
    v = [x[0] for x in V]
    mode = abs(v[0]) > 1e-6
    A, B = [0.0] * 1024, [0.0] * 1024
    for i in range(1, 1024):
        lin = to_lin(X(i))
        if not (differs(v[2]) or differs(v[1])):
            a = lin
        else:
            p = pw(lin, v[2])
            a = p * v[1] if mode else soft_gain(p, v[1], 0, False)
        e = X(i)
        if abs(v[3]) > 1e-9:
            g = pw(2.0, v[3])
            e = half_s(e, g) if mode else s_curve(e, g, 0)
        if e <= 1:
            if differs(v[5]):
                e = shoulder(e, v[5], v[7])
            if differs(v[4]):
                e = toe(e, v[4], v[6])
            if differs(v[9]):
                e = knee_up(e, v[9], v[11])
            if differs(v[8]):
                e = knee_down(e, v[8], v[10])
        A[i], B[i] = f32(a), f32(to_lin(e))
    return [A, B], {'ExposureMax.x': 1.0 if mode else A[1023]}


def kind_split(V, P, name):
    if len(V) < 7:
        return None, {}
    h = [(V[1][c] - 1) * V[5][0] + 1 for c in range(3)]
    s = [(V[2][c] - 1) * V[6][0] + 1 for c in range(3)]
    hmin, hr = min(h), max(h) - min(h)
    smin, sr = min(s), max(s) - min(s)
    out = [[], [], []]
    for i in range(1024):
        w = pw(X(i), V[0][0])
        lin = to_lin(X(i))
        a = [soft_gain(lin, h[c], V[3][0], True) for c in range(3)]
        b = [soft_gain(lin, s[c], V[4][0], True) for c in range(3)]
        amin, ar = min(a), max(a) - min(a)
        bmin, br = min(b), max(b) - min(b)
        for c in range(3):
            ac = (h[c] - hmin) / hr * ar + amin if hr > 1e-6 else a[c]
            bc = (s[c] - smin) / sr * br + bmin if sr > 1e-6 else b[c]
            out[c].append(f32(mix(ac, bc, w)))
    return out, {}


def kind_fade(V, P, name):
    if len(V) < 4:
        return None, {}
    a, b = 1 - V[0][0], 1 - V[1][0]
    r, o = [], []
    for i in range(1024):
        x = X(i)
        lin = to_lin(x)
        r.append(f32(to_lin(soft_gain(x, div(1, b), V[3][0], False) * b) / lin) if lin > 0 else 1.0)
        o.append(f32(to_lin(1 - soft_gain(1 - x, div(1, a), V[2][0], False) * a) - lin))
    return [r, o], {}


def kind_contrast(V, P, name):
    if len(V) < 2:
        return None, {}
    mode = abs(V[0][0]) > 1e-6
    g = pw(2.0, V[1][0])
    T = [0.0] * 1024
    for i in range(1, 1024):
        x = X(i)
        lin = to_lin(x)
        if mode:
            hv = half_s(x, g)
            v = pw(hv, 2.2) if hv > 0 else 0.0
        else:
            v = to_lin(s_curve(x, g, 0))
        T[i] = f32(v / lin)
    T[0] = T[1]
    return [T], {'contrastMinMax.x': T[0], 'contrastMinMax.y': T[1023]}


def kind_knee(V, P, name):
    if len(V) < 2:
        return None, {}
    T = [0.0] * 1024
    for i in range(1, 1024):
        x = X(i)
        if len(V) >= 3 and V[2][0] > 1e-9:
            T[i] = f32(hermite_knee(x, V[0][0], V[2][0], V[1][0]) / x)
        else:
            T[i] = f32(soft_gain(x, V[0][0], V[1][0], True) / x)
    return [T], {}


KINDS = [kind_hls, kind_lmh, kind_huesat, kind_rgb, kind_tone, kind_wheels, kind_exposure, kind_exposure2,
         kind_split, kind_fade, kind_contrast, kind_knee]


def main():
    with open(sys.argv[1]) as f, open(sys.argv[2], 'w') as out:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            kind, variables, params = line.split('|')
            V = [[float(x) for x in v.split()] for v in variables.split(';') if v.strip()]
            P = dict(p.split('=', 1) for p in params.split('&') if '=' in p)
            ch, pub = KINDS[int(kind)](V, P, 'T')
            parts = []
            if ch is not None:
                parts.append(' '.join(repr(f32(v)) for c in ch for v in c))
            else:
                parts.append('-')
            parts.append(' '.join('%s=%r' % (k, float(v)) for k, v in pub.items()))
            out.write('|'.join(parts) + '\n')


main()
