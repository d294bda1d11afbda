#!/usr/bin/env python3
"""Writes random expressions of the script language and their values.

Each line: the expression text, a tab, and the value as float.hex(), "nan" or
"fail" (the evaluation fails). The generator reads its own token list back
with the language's order rule into a Python expression over helpers that code
each operator's and built-in's rule, and evaluates that. Usage:
script_oracle.py OUTPUT COUNT SEED
"""
import math
import random
import sys

EPS = 1e-12
INT_MIN = -2147483648
VARIABLES = {"a": 1.5, "b": -2.0, "c": 0.0, "big": 3e9, "tiny": 1e-13, "v.y": 0.75}


class Fail(Exception):
    pass


def t32(x):
    if x != x or x in (math.inf, -math.inf):
        return INT_MIN
    t = math.trunc(x)
    return t if -2147483648 <= t <= 2147483647 else INT_MIN


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= (1 << 31) else v


def whole(f, x):
    """floor or ceil as C gives them: infinities and NaN kept, a zero keeps x's sign."""
    if not math.isfinite(x):
        return x
    r = float(f(x))
    return math.copysign(0.0, x) if r == 0 else r


def div(a, b):
    if abs(b) < EPS:
        raise Fail()
    return a / b


def mod(a, b):
    if abs(b) < EPS:
        raise Fail()
    if math.isinf(a) or a != a or b != b:
        return math.nan
    return math.fmod(a, b)


def log_(f):
    def g(x):
        if x <= EPS:
            raise Fail()
        return f(x)
    return g


def clamp(x, lo, hi):
    if not (x > lo):
        return lo
    if not (hi > x):
        return hi
    return x


INFIX = {  # symbol: (level, rule)
    "||": (1, lambda a, b: 0.0 if t32(a) == 0 and t32(b) == 0 else 1.0),
    "&&": (2, lambda a, b: 1.0 if t32(a) != 0 and t32(b) != 0 else 0.0),
    "|": (3, lambda a, b: float(t32(a) | t32(b))),
    "^": (4, lambda a, b: float(t32(a) ^ t32(b))),
    "&": (5, lambda a, b: float(t32(a) & t32(b))),
    "!=": (6, lambda a, b: 0.0 if abs(a - b) < EPS else 1.0),
    "==": (7, lambda a, b: 1.0 if abs(a - b) < EPS else 0.0),
    ">=": (8, lambda a, b: 1.0 if a >= b else 0.0),
    ">": (9, lambda a, b: 1.0 if a > b else 0.0),
    "<=": (10, lambda a, b: 1.0 if a <= b else 0.0),
    "<": (11, lambda a, b: 1.0 if a < b else 0.0),
    ">>": (12, lambda a, b: float(t32(a) >> (t32(b) & 31))),
    "<<": (13, lambda a, b: float(s32(t32(a) << (t32(b) & 31)))),
    "-": (14, lambda a, b: a - b),
    "+": (15, lambda a, b: a + b),
    "%": (16, mod),
    "/": (17, div),
    "*": (18, lambda a, b: a * b),
}
PREFIX = {
    "-": (19, lambda a: -a),
    "~": (20, lambda a: float(~t32(a))),
    "!": (21, lambda a: 1.0 if abs(a) <= EPS else 0.0),
}
FUNCTIONS = {  # name: (argument count, rule)
    "abs": (1, abs), "acos": (1, math.acos), "arccos": (1, math.acos),
    "asin": (1, math.asin), "arcsin": (1, math.asin), "atan": (1, math.atan),
    "arctan": (1, math.atan), "atan2": (2, math.atan2), "arctan2": (2, math.atan2),
    "bool": (1, lambda x: 1.0 if abs(x) > EPS else 0.0),
    "ceil": (1, lambda x: float(whole(math.ceil, x))), "clamp": (3, clamp),
    "cos": (1, math.cos), "sin": (1, math.sin), "tan": (1, math.tan),
    "cosh": (1, math.cosh), "sinh": (1, math.sinh), "tanh": (1, math.tanh),
    "exp": (1, math.exp), "floor": (1, lambda x: float(whole(math.floor, x))),
    "sqrt": (1, lambda x: math.nan if x < 0 else math.sqrt(x)),
    "inrange": (3, lambda x, lo, hi: 1.0 if x >= lo and hi >= x else 0.0),
    "int": (1, lambda x: float(t32(x))), "trunc": (1, lambda x: float(t32(x))),
    "ldexp": (2, lambda x, e: math.ldexp(x, t32(e))),
    "log": (1, log_(math.log)), "log10": (1, log_(math.log10)),
    "max": (2, lambda a, b: b if b > a else a), "min": (2, lambda a, b: b if a > b else a),
    "pow": (2, math.pow),
    "round": (1, lambda x: float(whole(math.floor, x + 0.5))),
}
CONSTANTS = {"true": 1.0, "false": 0.0, "null": 0.0, "pi": math.pi, "PI": math.pi}


def number(rng):
    kind = rng.randrange(6)
    if kind == 0:
        v = rng.randrange(0, 1 << rng.choice((4, 8, 32)))
        return "0x%x" % v, float(v)
    if kind == 1:
        v = rng.randrange(0, 100)
        return str(v), float(v)
    if kind == 2:
        text = "%d.%d" % (rng.randrange(0, 10), rng.randrange(0, 1000))
        return text, float(text)
    if kind == 3:
        text = "%d%s%d" % (rng.randrange(1, 10), rng.choice("ed"), rng.randrange(-14, 12))
        return text, float(text.replace("d", "e"))
    if kind == 4:
        text = ".%d" % rng.randrange(0, 100)
        return text, float(text)
    return "0.5", 0.5


def operand(rng, depth, out):
    while rng.random() < 0.25:
        out.append(("pre", rng.choice("-~!")))
    r = rng.random()
    if depth < 4 and r < 0.15:
        out.append(("(",))
        expression(rng, depth + 1, out)
        out.append((")",))
    elif depth < 4 and r < 0.35:
        name = rng.choice(sorted(FUNCTIONS))
        count = FUNCTIONS[name][0]
        out.append(("fn", name))
        out.append(("(",))
        for i in range(count):
            if i:
                out.append((",",))
            expression(rng, depth + 1, out)
        out.append((")",))
    elif r < 0.5:
        name = rng.choice(sorted(VARIABLES))
        out.append(("var", name))
    elif r < 0.55:
        out.append(("const", rng.choice(sorted(CONSTANTS))))
    else:
        out.append(("num",) + number(rng))


def expression(rng, depth, out):
    operand(rng, depth, out)
    for _ in range(rng.randrange(0, 4)):
        out.append(("op", rng.choice(sorted(INFIX))))
        operand(rng, depth, out)


def text_of(tokens, rng):
    parts = []
    for t in tokens:
        s = {"pre": None, "op": None}.get(t[0], "")
        if t[0] in ("pre", "op", "fn", "var", "const"):
            s = t[1]
        elif t[0] == "num":
            s = t[1]
        else:
            s = t[0]
        parts.append(s)
        parts.append(rng.choice(("", " ", " ", "  ")))
    # Keep tokens that would merge apart (e.g. "-" "-" is fine, but "<" "<" is "<<").
    out = ""
    for i in range(0, len(parts), 2):
        piece, space = parts[i], parts[i + 1]
        if out and not out[-1].isspace() and (out[-1] in "<>=!&|" and piece[:1] in "<>=&|"
                                               or (out[-1].isalnum() or out[-1] in "._") and (piece[:1].isalnum() or piece[:1] in "._")):
            out += " "
        out += piece + space
    return out


def to_python(tokens):
    """Reads the tokens by the order rule into a Python expression text."""
    pos = 0

    def depth_read():
        nonlocal pos
        output = []  # Python texts of finished operands
        stack = []   # (kind, symbol) pending at this depth
        level = 0

        def reduce_one():
            kind, sym = stack.pop()
            if kind == "op":
                b, a = output.pop(), output.pop()
                output.append("INFIX[%r][1](%s, %s)" % (sym, a, b))
            elif kind == "pre":
                a = output.pop()
                output.append("PREFIX[%r][1](%s)" % (sym, a))
            else:  # call with its collected arguments
                args = output.pop()
                output.append("FUNCTIONS[%r][1](%s)" % (sym, args))

        def flush():
            while stack:
                reduce_one()

        while pos < len(tokens):
            t = tokens[pos]
            pos += 1
            kind = t[0]
            if kind == "num":
                output.append(repr(t[2]))
            elif kind == "var":
                output.append("VARIABLES[%r]" % t[1])
            elif kind == "const":
                output.append("CONSTANTS[%r]" % t[1])
            elif kind == "pre":
                stack.append(("pre", t[1]))
                level = PREFIX[t[1]][0]
            elif kind == "op":
                p = INFIX[t[1]][0]
                if p < level:
                    flush()
                stack.append(("op", t[1]))
                level = p
            elif kind == "fn":
                if 22 < level:
                    flush()
                stack.append(("fn", t[1]))
                level = 22
                assert tokens[pos][0] == "("
                pos += 1
                args = []
                while True:
                    text, end = depth_read()
                    args.append(text)
                    if end == ")":
                        break
                output.append(", ".join(args))
            elif kind == "(":
                text, end = depth_read()
                output.append("(%s)" % text)
            elif kind in (")", ","):
                flush()
                return output[0], kind
        flush()
        return output[0], None

    text, _ = depth_read()
    return text


def main():
    path, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    lines = []
    while len(lines) < count:
        tokens = []
        expression(rng, 0, tokens)
        source = to_python(tokens)
        try:
            value = eval(source)
            result = "nan" if value != value else float(value).hex()
        except Fail:
            result = "fail"
        except (OverflowError, ValueError, ZeroDivisionError):
            continue  # the C library answers these with infinities; not compared
        lines.append(text_of(tokens, rng) + "\t" + result)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
