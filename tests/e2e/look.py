#!/usr/bin/python3
"""Reads a screenshot of the window's client area and checks what the eye would.

    look.py colours <png> <label>    the fill, the light faces of log, fields and buttons, and
                                     the caption colours; prints one row of samples
    look.py pressed <png> <label> <unpressed png>
                                     Button1 held down: its face darker than when it is up,
                                     yet still light, and its caption still blue
    look.py edges <png> <scale>      the client area's size and two controls' rectangles,
                                     found by where the turquoise fill stops
    look.py icon <xprop> <png>...    the window's _NET_WM_ICON (xprop -notype 32c output)
                                     holds each PNG, pixel for pixel

Positions are the window's logical units; the screenshot is in device pixels, so every spot
is multiplied by the scale. Exits 1 with one line per failed check.
"""
import math
import subprocess
import sys

FILL = (28, 206, 194)


class Image:
    def __init__(self, path):
        # ImageMagick writes binary PPM: "P6\n<w> <h>\n255\n" and then RGB bytes. The
        # header ends with exactly one blank; the pixels may start with bytes that look like one.
        ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                             capture_output=True, check=True).stdout
        fields, at = [], 0
        while len(fields) < 4:
            while ppm[at:at + 1].isspace():
                at += 1
            end = at
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[at:end])
            at = end
        assert fields[0] == b"P6" and fields[3] == b"255"
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[at + 1:]

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, rect, scale=1.0):
        """The pixels of a logical rectangle (x, y, w, h), in device pixels."""
        x, y, w, h = rect
        for py in range(math.ceil(y * scale), math.floor((y + h) * scale)):
            for px in range(math.ceil(x * scale), math.floor((x + w) * scale)):
                yield self.at(px, py)


def light(p, least=235):
    return min(p) >= least and max(p) - min(p) <= 12


def blue(p):
    return p[2] >= 180 and p[2] - max(p[0], p[1]) >= 120


def crimson(p):
    return p[0] >= 150 and p[0] - p[1] >= 110 and p[0] - p[2] >= 70


def black(p):
    return max(p) <= 40


def hexcolour(p):
    return "#%02X%02X%02X" % p


# Spots of plain fill, clear of every control.
FILL_SPOTS = [(240, 150), (4, 200), (150, 240), (245, 330), (120, 175), (75, 300)]
# Interiors, clear of frames, captions and carets.
LOG_INSIDE = (6, 6, 238, 108)
FIELD_INSIDE = [(12, 132, 97, 32), (132, 132, 97, 32)]
# The top band of each operation button's face, above its caption.
BUTTON_FACES = [(12, 227, 52, 6), (84, 227, 52, 6), (12, 283, 52, 6), (84, 283, 52, 6), (164, 227, 52, 6)]
YANDEX_FACE = (156, 290, 72, 2)
# Where the captions are drawn: the middle of each button, and the labels' text line.
OPERATION_CAPTIONS = {"+": (23, 234, 30, 20), "-": (95, 234, 30, 20), "*": (23, 290, 30, 20),
                      "/": (95, 290, 30, 20), "%": (175, 234, 30, 20)}
LABELS = {"Label1": (8, 190, 100, 18), "Label2": (136, 190, 100, 18)}
YANDEX_CAPTION = (170, 293, 44, 12)


def check_colours(img, label):
    failures = []
    row = {}

    bad = [s for s in FILL_SPOTS if img.at(*s) != FILL]
    row["fill"] = hexcolour(img.at(*FILL_SPOTS[0]))
    if bad:
        failures.append("fill is not #1CCEC2 at %s (%s)" % (bad, [hexcolour(img.at(*s)) for s in bad]))

    def face(name, rect, least=235):
        pixels = list(img.region(rect))
        dark = [p for p in pixels if not light(p, least)]
        row[name] = hexcolour(min(pixels, key=sum))
        if dark:
            failures.append("%s is not a light face: %d of %d pixels like %s" %
                            (name, len(dark), len(pixels), hexcolour(dark[0])))

    face("log", LOG_INSIDE)
    for i, rect in enumerate(FIELD_INSIDE, 1):
        face("Edit%d" % i, rect)
    for i, rect in enumerate(BUTTON_FACES, 1):
        face("Button%d face" % i, rect, least=215)
    face("Button6 face", YANDEX_FACE, least=215)

    def caption(name, rect, wanted, what):
        pixels = list(img.region(rect))
        inked = [p for p in pixels if wanted(p)]
        # The colour of the caption is that of its most saturated pixel.
        row[name] = hexcolour(max(pixels, key=lambda p: max(p) - min(p)) if what != "black"
                              else min(pixels, key=sum))
        if len(inked) < 3:
            failures.append("%s caption is not %s (most inked pixel %s)" % (name, what, row[name]))

    for text, rect in OPERATION_CAPTIONS.items():
        caption("'%s'" % text, rect, blue, "blue")
    for name, rect in LABELS.items():
        caption(name, rect, crimson, "crimson")
    caption("Yandex", YANDEX_CAPTION, black, "black")
    return failures, row


def brightness(pixels):
    return sum(map(sum, pixels)) / len(pixels)


def check_pressed(img, label, unpressed):
    failures, row = [], {}
    pixels = list(img.region(OPERATION_CAPTIONS["+"]))
    row["'+' pressed"] = hexcolour(max(pixels, key=lambda p: max(p) - min(p)))
    if sum(1 for p in pixels if blue(p)) < 3:
        failures.append("the pressed button's caption is not blue (%s)" % row["'+' pressed"])
    face = list(img.region(BUTTON_FACES[0]))
    row["Button1 pressed face"] = hexcolour(min(face, key=sum))
    if not all(light(p, 190) for p in face):
        failures.append("the pressed button's face is not light (%s)" % row["Button1 pressed face"])
    # A face that stayed as it was shows no pressed state: the button is not held down.
    if brightness(face) >= brightness(list(unpressed.region(BUTTON_FACES[0]))):
        failures.append("the button's face looks the same as when it is up: it is not pressed")
    return failures, row


def span(values, start):
    """The first and one past the last index of the run of non-fill pixels from start on."""
    i = start
    while i < len(values) and values[i] == FILL:
        i += 1
    first = i
    while i < len(values) and values[i] != FILL:
        i += 1
    return first, i


def check_edges(img, scale):
    failures, row = [], {}
    width, height = math.ceil(250 * scale), math.ceil(336 * scale)
    row["client"] = "%dx%d" % (img.width, img.height)
    if (img.width, img.height) != (width, height):
        failures.append("client area is %dx%d, expected %dx%d" % (img.width, img.height, width, height))

    def allowed(v):
        # Qt places a control at its logical edge times the scale, rounded or rounded up.
        return {round(v * scale + 1e-9), math.ceil(v * scale - 1e-9)}

    for name, (x, y, w, h) in {"Edit1": (8, 128, 105, 40), "Button6": (152, 288, 80, 22)}.items():
        cy, cx = int((y + h / 2) * scale), int((x + w / 2) * scale)
        left, right = span([img.at(px, cy) for px in range(img.width)], int((x - 4) * scale))
        top, bottom = span([img.at(cx, py) for py in range(img.height)], int((y - 4) * scale))
        row[name] = "%d,%d %dx%d" % (left, top, right - left, bottom - top)
        for edge, got, logical in (("left", left, x), ("right", right, x + w),
                                   ("top", top, y), ("bottom", bottom, y + h)):
            if got not in allowed(logical):
                failures.append("%s: %s edge at %d, expected one of %s" %
                                (name, edge, got, sorted(allowed(logical))))
    # The log is square: inside its rectangle nothing of the fill may show, at any scale.
    seam = sum(1 for p in img.region((0, 0, 250, 120), scale) if p == FILL)
    row["fill inside Memo1"] = str(seam)
    if seam:
        failures.append("Memo1: %d pixels of fill show inside the log" % seam)
    return failures, row


def rgba(path):
    """The size and the non-premultiplied RGBA pixels of an image file."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, check=True,
                          text=True).stdout.split()
    data = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    return (int(size[0]), int(size[1])), [tuple(data[i:i + 4]) for i in range(0, len(data), 4)]


def same_pixel(a, b):
    """Equal up to what premultiplied alpha loses: a colour channel at alpha a is kept only to
    about 255 / a, and a fully transparent pixel has no colour at all."""
    if a[3] != b[3]:
        return False
    slack = 0 if b[3] == 255 else math.ceil(255 / b[3]) if b[3] else 255
    return all(abs(x - y) <= slack for x, y in zip(a[:3], b[:3]))


def check_icon(xprop_file, pngs):
    # CARDINALs: width, height, then width x height pixels as 0xAARRGGBB, image after image.
    text = open(xprop_file).read()
    numbers = [int(n) for n in text.split("=", 1)[1].replace(",", " ").split()]
    images, i = {}, 0
    while i + 2 <= len(numbers):
        w, h = numbers[i], numbers[i + 1]
        pixels = numbers[i + 2:i + 2 + w * h]
        images[(w, h)] = [((v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24) for v in pixels]
        i += 2 + w * h
    failures, row = [], {"window icons": " ".join("%dx%d" % s for s in sorted(images))}
    for png in pngs:
        size, want = rgba(png)
        got = images.get(size)
        if got is None:
            failures.append("no %dx%d image in _NET_WM_ICON for %s" % (size + (png,)))
            continue
        differ = sum(1 for a, b in zip(got, want) if not same_pixel(a, b))
        row["%dx%d" % size] = "same" if not differ else "%d pixels differ" % differ
        if differ:
            failures.append("the %dx%d window icon differs from %s in %d pixels" % (size + (png, differ)))
    return failures, row


def main():
    mode, path, arg = sys.argv[1:4]
    if mode == "icon":
        failures, row = check_icon(path, sys.argv[3:])
        print("  ".join("%s %s" % kv for kv in row.items()))
        for f in failures:
            print("look: icon: %s" % f, file=sys.stderr)
        return 1 if failures else 0
    img = Image(path)
    if mode == "colours":
        failures, row = check_colours(img, arg)
    elif mode == "pressed":
        failures, row = check_pressed(img, arg, Image(sys.argv[4]))
    else:
        failures, row = check_edges(img, float(arg))
    print("  ".join("%s %s" % kv for kv in row.items()))
    for f in failures:
        print("look: %s: %s" % (arg, f), file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
