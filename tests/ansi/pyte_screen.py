#!/usr/bin/python3
"""The outside oracle: a byte stream fed to pyte, printed as screen_dump.cpp prints
AnsiTerminal, so that the two can be compared line by line.

    tests/ansi/pyte_screen.py ROWS COLUMNS FILE

Output: "cursor ROW COLUMN", "visible 0|1", then for each line scrolled off the top
("history") and each screen row ("row"): "<kind>|<text>" and "style|<runs>". A row's
characters are its cells (a wide character once) without the trailing blanks of the default
background; runs are "COUNT*FG/BG/FLAGS" with colours as 6 hexadecimal digits or "-" for the
default, flags of "biur" (bold, italic, underline, reverse). A blank shows no foreground, so
its style is its background and reverse only.

Where pyte 0.8 lacks what xterm and libvterm do, it is brought up to them here, narrowly:
 - SGR 90-97 / 100-107 are the bright colours 8-15 (pyte takes them for bold plus the
   normal colour);
 - CSI s / CSI u save and restore the cursor (pyte has no such sequence);
 - CSI ? ... m is no rendition (pyte hands it to its SGR, which fails on it);
 - CSI r without parameters makes the whole screen the scroll region again and homes the
   cursor (pyte keeps the region when it comes as CSI r, and homes only otherwise);
 - CSI 3 J erases only the saved lines, not the screen (pyte erases both);
 - a line goes to history only when it scrolls off the top of the screen (pyte also keeps
   the lines that leave a scroll region starting lower);
 - the cursor after the last column stays on it (pyte counts one column past the edge).
"""

import sys

import pyte
from pyte import graphics

# xterm's default colours for pyte's names of the first eight.
NAMED = {name: graphics.FG_BG_256[i] for i, name in enumerate(
    ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"])}


class XtermStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, s="sco_save_cursor", u="sco_restore_cursor")


class XtermScreen(pyte.HistoryScreen):
    def sco_save_cursor(self, *args, **kwargs):
        self.save_cursor()

    def sco_restore_cursor(self, *args, **kwargs):
        self.restore_cursor()

    def select_graphic_rendition(self, *attrs, **kwargs):
        if kwargs.get("private"):  # CSI ? ... m: no rendition in xterm either
            return
        # Split off the bright colours, handing the rest to pyte in order.
        pending = []
        attrs = list(attrs)
        i = 0
        while i < len(attrs):
            attr = attrs[i]
            if attr in (38, 48):  # the colour's own numbers are no attributes
                count = {5: 3, 2: 5}.get(attrs[i + 1] if i + 1 < len(attrs) else None, 2)
                pending.extend(attrs[i:i + count])
                i += count
                continue
            if 90 <= attr <= 97 or 100 <= attr <= 107:
                super().select_graphic_rendition(*pending) if pending else None
                pending = []
                key = "fg" if attr < 100 else "bg"
                colour = graphics.FG_BG_256[8 + attr % 10]
                self.cursor.attrs = self.cursor.attrs._replace(**{key: colour})
            else:
                pending.append(attr)
            i += 1
        if pending or not attrs:
            super().select_graphic_rendition(*pending)

    def set_margins(self, top=None, bottom=None, *args, **kwargs):
        if not top and bottom is None:  # CSI r: the whole screen again, cursor home
            self.margins = None
            self.cursor_position()
            return
        super().set_margins(top, bottom, *args, **kwargs)

    def erase_in_display(self, how=0, *args, **kwargs):
        if how == 3:
            self.history.top.clear()
            return
        super().erase_in_display(how, *args, **kwargs)

    def index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        if top == 0 or self.cursor.y != bottom:
            super().index()
        else:  # scrolls a region lower down: nothing leaves the screen
            pyte.Screen.index(self)


def colour(value):
    if value == "default":
        return "-"
    return NAMED.get(value, value)


def describe(line, columns):
    cells = []
    for x in range(columns):
        char = line[x]
        if char.data == "":  # the second cell of a wide character
            continue
        blank = char.data == " "
        flags = "r" if char.reverse else ""
        if not blank:
            flags = ("b" if char.bold else "") + ("i" if char.italics else "") + \
                ("u" if char.underscore else "") + flags
        style = "%s/%s/%s" % ("-" if blank else colour(char.fg), colour(char.bg), flags)
        cells.append((char.data, style))
    while cells and cells[-1] == (" ", "-/-/"):
        cells.pop()
    text = "".join(data for data, _ in cells)
    runs = []
    for _, style in cells:
        if runs and runs[-1][1] == style:
            runs[-1][0] += 1
        else:
            runs.append([1, style])
    return text, " ".join("%d*%s" % (n, style) for n, style in runs)


def main():
    rows, columns, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    screen = XtermScreen(columns, rows, history=100000)
    stream = XtermStream(screen)
    with open(path, "rb") as f:
        stream.feed(f.read())
    out = sys.stdout
    out.write("cursor %d %d\n" % (screen.cursor.y, min(screen.cursor.x, columns - 1)))
    out.write("visible %d\n" % (0 if screen.cursor.hidden else 1))
    for kind, lines in (("history", screen.history.top), ("row", [screen.buffer[y] for y in range(rows)])):
        for line in lines:
            text, runs = describe(line, columns)
            out.write("%s|%s\nstyle|%s\n" % (kind, text, runs))


if __name__ == "__main__":
    main()
