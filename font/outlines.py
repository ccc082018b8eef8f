"""Drawing primitives for the "noty" font: paths that get stroked with a round
pen, and filled shapes (ellipses, polygons, free Bezier outlines).

A path is a list of pieces, drawn one after the other and joined by straight
lines where one piece does not start where the last one ended:

    (x, y)                                  a point (line to it)
    ("arc", cx, cy, rx, ry, start, end)     an elliptic arc, angles in degrees,
                                            counter-clockwise when end > start
    ("spline", [(x, y), ...])               a smooth curve through the points
    ("spline", [(x, y), ...], first, last)  the stretch of that curve from the
                                            point numbered first to last
    ("close",)                              back to the first point, closed
"""

import math

import fontforge

_QUARTER = 90.0


def _arc_beziers(cx, cy, rx, ry, start, end):
    """Cubic Bezier pieces (c1, c2, end point) of an elliptic arc."""
    sweep = end - start
    count = max(1, math.ceil(abs(sweep) / _QUARTER - 1e-9))
    step = math.radians(sweep / count)
    handle = 4.0 / 3.0 * math.tan(step / 4.0)
    pieces = []
    t0 = math.radians(start)
    for _ in range(count):
        t1 = t0 + step
        p0 = (cx + rx * math.cos(t0), cy + ry * math.sin(t0))
        p1 = (cx + rx * math.cos(t1), cy + ry * math.sin(t1))
        c1 = (p0[0] - handle * rx * math.sin(t0), p0[1] + handle * ry * math.cos(t0))
        c2 = (p1[0] + handle * rx * math.sin(t1), p1[1] - handle * ry * math.cos(t1))
        pieces.append((c1, c2, p1))
        t0 = t1
    return pieces


def _spline_beziers(points):
    """Cubic Bezier pieces of a Catmull-Rom curve through the points."""
    padded = [points[0]] + list(points) + [points[-1]]
    pieces = []
    for i in range(1, len(padded) - 2):
        before, p0, p1, after = padded[i - 1], padded[i], padded[i + 1], padded[i + 2]
        c1 = (p0[0] + (p1[0] - before[0]) / 6.0, p0[1] + (p1[1] - before[1]) / 6.0)
        c2 = (p1[0] - (after[0] - p0[0]) / 6.0, p1[1] - (after[1] - p0[1]) / 6.0)
        pieces.append((c1, c2, p1))
    return pieces


class _ContourBuilder:
    def __init__(self):
        self.contour = fontforge.contour()
        self.current = None

    def go_to(self, point):
        if self.current is None:
            self.contour.moveTo(*point)
        elif math.dist(point, self.current) > 0.01:
            self.contour.lineTo(*point)
        self.current = point

    def curves(self, pieces):
        for c1, c2, end in pieces:
            self.contour.cubicTo(c1, c2, end)
            self.current = end


def path_contour(path):
    """One fontforge contour from a path (see the module's description)."""
    builder = _ContourBuilder()
    closed = False
    for piece in path:
        if piece[0] == "arc":
            _, cx, cy, rx, ry, start, end = piece
            a = math.radians(start)
            builder.go_to((cx + rx * math.cos(a), cy + ry * math.sin(a)))
            builder.curves(_arc_beziers(cx, cy, rx, ry, start, end))
        elif piece[0] == "spline":
            points = piece[1]
            first, last = piece[2:] if len(piece) > 2 else (0, len(points) - 1)
            builder.go_to(points[first])
            builder.curves(_spline_beziers(points)[first:last])
        elif piece[0] == "close":
            closed = True
        else:
            builder.go_to(piece)
    builder.contour.closed = closed
    return builder.contour


def ellipse(cx, cy, rx, ry, tilt=0.0):
    """A closed elliptic contour, turned by tilt degrees about its centre."""
    contour = path_contour([("arc", 0.0, 0.0, rx, ry, 0.0, 360.0), ("close",)])
    turn = math.radians(tilt)
    cos_t, sin_t = math.cos(turn), math.sin(turn)
    for point in contour:
        x, y = point.x, point.y
        point.x = cx + x * cos_t - y * sin_t
        point.y = cy + x * sin_t + y * cos_t
    return contour


def disc(cx, cy, radius):
    return ellipse(cx, cy, radius, radius)


def polygon(points):
    contour = fontforge.contour()
    contour.moveTo(*points[0])
    for point in points[1:]:
        contour.lineTo(*point)
    contour.closed = True
    return contour


def bezier_outline(start, pieces):
    """A closed contour from a start point and cubic pieces (c1, c2, end)."""
    contour = fontforge.contour()
    contour.moveTo(*start)
    for c1, c2, end in pieces:
        contour.cubicTo(c1, c2, end)
    contour.closed = True
    return contour


def rectangle(x0, y0, x1, y1):
    return polygon([(x0, y0), (x0, y1), (x1, y1), (x1, y0)])


def mirrored_path(path, axis_x):
    """The path reflected about the vertical line x = axis_x."""
    def flip(point):
        return (2 * axis_x - point[0], point[1])

    mirrored = []
    for piece in path:
        if piece[0] == "arc":
            _, cx, cy, rx, ry, start, end = piece
            mirrored.append(("arc", 2 * axis_x - cx, cy, rx, ry, 180 - start, 180 - end))
        elif piece[0] == "spline":
            mirrored.append(("spline", [flip(p) for p in piece[1]]) + tuple(piece[2:]))
        elif piece[0] == "close":
            mirrored.append(piece)
        else:
            mirrored.append(flip(piece))
    return mirrored


def _turned(contour, clockwise):
    """The contour running clockwise (ink) or counter-clockwise (a hole): the
    union below counts windings, so a fill's direction decides what it is."""
    if bool(contour.isClockwise()) != clockwise:
        contour.reverseDirection()
    return contour


def _layer_of(contours):
    layer = fontforge.layer()
    for contour in contours:
        layer += contour
    return layer


def _union(glyph, contours):
    glyph.foreground = _layer_of(contours)
    glyph.removeOverlap()
    glyph.addExtrema()
    glyph.round()
    glyph.correctDirection()


def stroked(glyph, paths, pen):
    """The outline of the paths drawn with a round pen of the given width.
    The glyph serves as the work area: its outline is replaced.

    The ends are stroked square and rounded by discs of their own, as
    FontForge's round caps leave outlines its overlap removal cannot mend."""
    contours = [path_contour(path) for path in paths]
    glyph.foreground = _layer_of(contours)
    glyph.stroke("circular", pen, "butt", "round")
    caps = [disc(point.x, point.y, pen / 2.0)
            for contour in contours if not contour.closed
            for point in (contour[0], contour[-1])]
    return list(glyph.foreground) + [_turned(cap, True) for cap in caps]


def draw(glyph, strokes=(), pen=0.0, fills=(), holes=()):
    """Replaces the glyph's outline with the paths stroked by a round pen of
    the given width and the filled contours, less the holes."""
    contours = stroked(glyph, strokes, pen) if strokes else []
    _union(glyph, contours + [_turned(c, True) for c in fills]
           + [_turned(c, False) for c in holes])


def add_fills(glyph, fills):
    """Adds filled contours on top of what the glyph shows, holes included."""
    _union(glyph, list(glyph.foreground) + [_turned(c, True) for c in fills])
