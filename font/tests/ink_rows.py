"""Where a glyph of a TrueType font puts ink: its outline cut into
horizontal rows, each row the list of inked x intervals, found by the
non-zero winding rule as a rasterizer does.
"""

import math

CURVE_STEPS = 12


def _explicit_points(contour):
    """The contour's points with the on-curve points that TrueType leaves
    implied between two off-curve ones, starting on an on-curve point."""
    points = [(p.x, p.y, bool(p.on_curve)) for p in contour]
    explicit = []
    for i, point in enumerate(points):
        following = points[(i + 1) % len(points)]
        explicit.append(point)
        if not point[2] and not following[2]:
            explicit.append(((point[0] + following[0]) / 2, (point[1] + following[1]) / 2, True))
    first = next(i for i, point in enumerate(explicit) if point[2])
    return explicit[first:] + explicit[:first]


def _polygon(contour):
    """The contour flattened to a closed polygon."""
    if not contour.is_quadratic:
        raise ValueError("expected TrueType (quadratic) outlines")
    points = _explicit_points(contour)
    polygon, i = [], 0
    while i < len(points):
        start = points[i]
        polygon.append(start[:2])
        control = points[(i + 1) % len(points)]
        if control[2]:
            i += 1
            continue
        end = points[(i + 2) % len(points)]
        for step in range(1, CURVE_STEPS):
            t = step / CURVE_STEPS
            polygon.append(tuple((1 - t) ** 2 * start[k] + 2 * t * (1 - t) * control[k]
                                 + t ** 2 * end[k] for k in (0, 1)))
        i += 2
    return polygon


class InkRows:
    """The ink of one glyph, row by row, one font unit apart."""

    def __init__(self, glyph):
        self.advance = glyph.width
        self._edges = []
        for contour in glyph.foreground:
            polygon = _polygon(contour)
            self._edges += zip(polygon, polygon[1:] + polygon[:1])
        _, ymin, _, ymax = glyph.boundingBox()
        self.rows = {y: self.intervals(y) for y in range(math.floor(ymin), math.ceil(ymax))}

    def intervals(self, y):
        """The inked x intervals of the row from y to y + 1, taken at its middle."""
        middle = y + 0.5
        crossings = []
        for (x0, y0), (x1, y1) in self._edges:
            if (y0 <= middle < y1) or (y1 <= middle < y0):
                x = x0 + (middle - y0) * (x1 - x0) / (y1 - y0)
                crossings.append((x, 1 if y1 > y0 else -1))
        crossings.sort()
        inked, winding, start = [], 0, None
        for x, direction in crossings:
            before = winding
            winding += direction
            if before == 0 and winding != 0:
                start = x
            elif before != 0 and winding == 0:
                inked.append((start, x))
        return inked

    def inked_at(self, x, y):
        return any(a <= x <= b for a, b in self.intervals(y))

    def area(self):
        return sum(b - a for row in self.rows.values() for a, b in row)

    def spans_advance(self, y):
        """Whether one stretch of ink runs across the whole advance in row y."""
        return any(a <= 0 and b >= self.advance for a, b in self.rows.get(y, []))
