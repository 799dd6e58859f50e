#!/usr/bin/env python3
"""Draws dist/mari!.scr, the demo persuasion screen: ANSI colour and PC box characters, 20
lines (one page), with row 6 from column 14 and row 9 from column 34 left free for the
caller's name and call count."""
import pathlib
import sys

ESC = "\x1b"


def sgr(*codes):
    return ESC + "[" + ";".join(str(c) for c in codes) + "m"


TL, TR, BL, BR, H, V = "\xc9", "\xbb", "\xc8", "\xbc", "\xcd", "\xba"  # double-line box
SHADE, BLOCK, DOT = "\xb1", "\xdb", "\xf9"
WIDTH = 77  # inner width between the two vertical bars (columns 2..78): lines stay
# within 79 columns, since writing column 80 moves the cursor on to the next line


def framed(content, colour=sgr(0, 37, 44)):
    """A line of the box: content is (text, sgr) pieces, padded to the inner width."""
    visible = sum(len(t) for t, _ in content)
    body = "".join(c + t for t, c in content)
    return sgr(1, 33, 44) + V + colour + body + sgr(0, 37, 44) + " " * (WIDTH - visible) + sgr(1, 33, 44) + V


def main():
    lines = []
    lines.append(sgr(1, 33, 44) + TL + H * WIDTH + TR)
    title = " M A R I G O L D ! "
    pad = (WIDTH - len(title)) // 2
    lines.append(framed([(SHADE * pad, sgr(0, 33, 44)), (title, sgr(1, 37, 41)),
                         (SHADE * (WIDTH - pad - len(title)), sgr(0, 33, 44))]))
    lines.append(framed([("", "")]))
    lines.append(framed([("  Hello there, sysop's friend!", sgr(1, 36, 44))]))
    lines.append(framed([("", "")]))
    # Row 6: "Caller:" ends before column 14; the name is written from column 14.
    lines.append(sgr(1, 33, 44) + V + sgr(1, 37, 44) + "  Caller: " + sgr(0, 37, 40) + " ")
    lines.append(framed([("", "")]))
    lines.append(framed([("  You have been through this door", sgr(0, 37, 44))]))
    # Row 9: the count goes at column 34.
    lines.append(sgr(1, 33, 44) + V + sgr(0, 37, 44) + "  many times now, exactly:      " + sgr(0, 37, 40) + " ")
    lines.append(framed([("", "")]))
    lines.append(framed([("", "")]))
    lines.append(framed([("  Every board runs on the goodwill of its callers.", sgr(0, 37, 44))]))
    lines.append(framed([("  If this one gives you something, give a little back:", sgr(0, 37, 44))]))
    lines.append(framed([("", "")]))
    for item in ("upload a file you made", "answer a question in the forums",
                 "tell the sysop what you would like to see"):
        lines.append(framed([("    " + DOT + " ", sgr(1, 33, 44)), (item, sgr(1, 37, 44))]))
    lines.append(framed([("", "")]))
    lines.append(framed([("  " + BLOCK * 3 + " ", sgr(1, 31, 44)),
                         ("Thank you for calling!", sgr(1, 32, 44))]))
    lines.append(sgr(1, 33, 44) + BL + H * WIDTH + BR + sgr(0))
    assert len(lines) == 20, len(lines)
    data = "\r\n".join(lines) + "\r\n"
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "dist/mari!.scr")
    out.write_bytes(data.encode("latin-1"))


if __name__ == "__main__":
    main()
