# Shared parts of the roadbook symbols: every symbol is a 100 x 100 drawing in black strokes
# (7 units, round ends) or, for road signs, the usual coloured sign frames.

RED = "#c8102e"
BLUE = "#1f5fbf"
YELLOW = "#f5c400"
WHITE = "#ffffff"
FONT = 'font-family="DejaVu Sans, Arial, sans-serif" font-weight="bold" text-anchor="middle"'


def svg(title, *body):
    inner = "\n".join("  " + b for b in body if b)
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" width="100" height="100">\n'
            f"  <title>{title}</title>\n{inner}\n</svg>\n")


def strokes(*paths, w=7, extra=""):
    """Black stroked outlines; a path given as (d, attributes) carries its own attributes."""
    out = [f'<g fill="none" stroke="#000" stroke-width="{w}" stroke-linecap="round" stroke-linejoin="round"{extra}>']
    for p in paths:
        if isinstance(p, tuple):
            out.append(f'    <path d="{p[0]}" {p[1]}/>')
        else:
            out.append(f'    <path d="{p}"/>')
    out.append("  </g>")
    return "\n".join(out)


def filled(*paths, color="#000"):
    out = [f'<g fill="{color}">']
    out += [f'    <path d="{p}"/>' for p in paths]
    out.append("  </g>")
    return "\n".join(out)


def circle(cx, cy, r, fill="none", stroke="#000", w=7):
    s = f' stroke="{stroke}" stroke-width="{w}"' if stroke else ""
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"{s}/>'


def dots(points, r=4, color="#000"):
    return "\n".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{color}"/>' for x, y in points)


def text(x, y, size, s, fill="#000", extra=""):
    return f'<text x="{x}" y="{y}" {FONT} font-size="{size}" fill="{fill}"{extra}>{s}</text>'


def slash(color="#000", w=7, falling=False):
    d = "M20 20 L80 80" if falling else "M20 80 L80 20"
    return f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{w}" stroke-linecap="round"/>'


def word_box(word, size=None):
    """An abbreviation in a rounded frame, as roadbooks print them."""
    if size is None:
        size = {1: 56, 2: 46, 3: 32}.get(len(word), 24)
    y = 50 + size * 0.36
    return ['<rect x="6" y="18" width="88" height="64" rx="12" fill="none" stroke="#000" stroke-width="7"/>',
            text(50, round(y), size, word)]


def ring_word(word, size=None):
    """A word in a ring: control and organisation marks."""
    if size is None:
        size = {1: 50, 2: 38, 3: 28}.get(len(word), 22)
    return [circle(50, 50, 42), text(50, round(50 + size * 0.36), size, word)]


def warning(*inner):
    """Warning sign: red-edged triangle, white ground."""
    return ['<path d="M50 7 L95 88 H5 Z" fill="#ffffff" stroke="#c8102e" stroke-width="9" stroke-linejoin="round"/>',
            *inner]


def prohibition(*inner, bar=True):
    """Prohibition sign: red ring on white, the red bar over the picture."""
    out = [circle(50, 50, 45, fill=WHITE, stroke=RED, w=10), *inner]
    if bar:
        out.append(f'<path d="M20 20 L80 80" fill="none" stroke="{RED}" stroke-width="9"/>')
    return out


def mandatory(*inner):
    """Mandatory sign: white picture on a blue disc."""
    return [circle(50, 50, 46, fill=BLUE, stroke=None), *inner]


def info_square(*inner):
    """Information sign: white picture on a blue square."""
    return ['<rect x="6" y="6" width="88" height="88" rx="10" fill="#1f5fbf"/>', *inner]


def speed_limit(n):
    size = 40 if n < 100 else 32
    return [circle(50, 50, 45, fill=WHITE, stroke=RED, w=10),
            text(50, round(50 + size * 0.35), size, str(n))]


def white_strokes(*paths, w=8):
    return strokes(*paths, w=w).replace('stroke="#000"', 'stroke="#ffffff"', 1)


def arrow_head(x, y, direction, size=14):
    """Open chevron head at (x, y) pointing up, down, left or right."""
    s = size
    return {
        "up": f"M{x - s} {y + s} L{x} {y} L{x + s} {y + s}",
        "down": f"M{x - s} {y - s} L{x} {y} L{x + s} {y - s}",
        "left": f"M{x + s} {y - s} L{x} {y} L{x + s} {y + s}",
        "right": f"M{x - s} {y - s} L{x} {y} L{x - s} {y + s}",
    }[direction]


def solid_head(x, y, direction, size=14):
    """Filled triangular head whose tip is at (x, y)."""
    s = size
    return {
        "up": f"M{x} {y} L{x + s} {y + s * 1.4} H{x - s} Z",
        "down": f"M{x} {y} L{x + s} {y - s * 1.4} H{x - s} Z",
        "left": f"M{x} {y} L{x + s * 1.4} {y - s} V{y + s} Z",
        "right": f"M{x} {y} L{x - s * 1.4} {y - s} V{y + s} Z",
    }[direction]
