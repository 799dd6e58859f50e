#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/: a few small inputs
each, shaped as the target reads its bytes (a selector byte, pieces with lengths, settings),
built from the test fixtures where there are some. Run it again after changing a target's
input layout; the files are kept in the repository."""
import pathlib
import shutil
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "dropfiles" / "fixtures" / "text"
CORPUS = ROOT / "fuzz" / "corpus"

ESC = b"\x1b"
IAC, SB, SE, WILL, WONT, DO, DONT, NOP, AYT = 255, 250, 240, 251, 252, 253, 254, 241, 246


def fixture(name):
    return (FIXTURES / name).read_bytes()


def iac(*codes):
    return bytes([IAC, *codes])


def console():
    # First byte: the size of the pieces the second console is fed (modulo 17, plus 1).
    return {
        "clear_colour_moves": b"\x04" + ESC + b"[2J" + ESC + b"[1;1H" + ESC +
        b"[0;1;33;44mMarigold!" + ESC + b"[0m\r\n" + ESC + b"[5;10HX" + ESC + b"[s" +
        ESC + b"[10A" + ESC + b"[u" + ESC + b"[3C" + ESC + b"[2B" + ESC + b"[D" + ESC +
        b"[K" + ESC + b"[1K" + ESC + b"[2K" + ESC + b"[J" + ESC + b"[1J",
        "pc_characters": b"\x00" + bytes(range(128, 256)) + b"\t\b\a\x0c\r\n\x01\x7f",
        "scrolling": b"\x10" + b"".join(b"line %d\r\n" % n for n in range(30)) + ESC +
        b"[24;80Hx" + ESC + b"[99;99H" + ESC + b"[0;0H" + ESC + b"[?25l" + ESC + b"[?25h",
        "cut_sequences": b"\x02" + ESC + b"[1;" + ESC + b"[31m" + ESC + ESC + b"[" +
        b"9" * 20 + b"m" + ESC + b"[;H" + ESC + b"[=7h",
    }


def keys():
    # The sysop's terminal: odd sizes decode UTF-8.
    return {
        "cursor_and_function": ESC + b"[A" + ESC + b"[B" + ESC + b"[C" + ESC + b"[D" + ESC +
        b"OP" + ESC + b"OQ" + ESC + b"[15~" + ESC + b"[2~" + ESC + b"[3~" + ESC + b"[H" +
        ESC + b"[F" + ESC + b"[1;5A" + ESC + b"[5~" + ESC + b"[6~",
        "alt_and_lone_escape": ESC + b"x" + ESC + ESC + b"[" + ESC + b"O" + ESC,
        "utf8": "é€ß─┤ Zoë".encode() + b"\xc3\x28\xe2\x82" + b"!",
        "cut_sequences": ESC + b"[" + ESC + b"OP" + ESC + b"[1;" + ESC + b"[A" + ESC + b"O" +
        ESC + b"[3~" + ESC + b"[" + b"1" * 30 + b"~",
    }


# The formats in the order the targets' first byte picks them.
PARSE_FORMATS = ["DOOR.SYS", "CALLINFO.BBS", "CHAIN.TXT", "DORINFO1.DEF", "SFDOORS.DAT",
                 "USERINFO.DAT", "GTUSER.BBS", "TRIBBS.SYS", "DOOR32.SYS"]


def dropfile_parse():
    return {name.lower().replace(".", "_"): bytes([i]) + fixture(name)
            for i, name in enumerate(PARSE_FORMATS)}


def dropfile_text():
    seeds = {name.lower().replace(".", "_"): bytes([i]) + fixture(name)
             for i, name in enumerate(PARSE_FORMATS[:8])}
    # DOOR.CFG: the same bytes are every drop file too; GTUSER.CFG: its lines 5 onwards.
    seeds["door_cfg"] = b"\x08DOOR.SYS\r\n  Harbor Lights  \r\n Pat \r\nSysop  \r\n"
    seeds["gtuser_cfg"] = b"\x09-1\r\nCOM2:\r\n"
    seeds["door32_sys"] = b"\x0a" + fixture("DOOR32.SYS")
    return seeds


def record(length, seed, fields):
    rec = bytearray((i * 37 + seed) & 0xFF for i in range(length))
    for at, value in fields:
        rec[at:at + len(value)] = value
    return bytes(rec)


def pad(text, width, fill=b" "):
    return text[:width].ljust(width, fill)


def pcboard_sys():
    le16 = lambda v: struct.pack("<H", v)
    return record(144, 11, [
        (0, b"-1"), (2, b" 0"), (4, b" 0"), (6, b"-1"), (8, b" "), (9, b"-1"), (11, b"Y"),
        (12, b"A"), (13, b"38400"), (18, b"14400"), (23, le16(1)), (25, pad(b"JOHN", 15)),
        (40, pad(b"SECRET", 12)), (52, le16(600)), (54, le16(15)), (56, b"10:00"),
        (61, le16(60)), (63, le16(50)), (65, b"\x02"), (80, b".FRE"),
        (84, pad(b"JOHN Q PUBLIC", 25)), (109, le16(45)), (111, b"\x03"), (125, b"2"),
    ])


def users_sys():
    le16 = lambda v: struct.pack("<H", v)
    return record(258, 5, [
        (0, le16(1)), (39, b"\x00"), (40, pad(b"JOHN Q PUBLIC", 26, b"\x00")),
        (66, pad(b"SPRINGFIELD, IL", 25, b"\x00")), (91, pad(b"SECRET", 13, b"\x00")),
        (132, le16(34400)), (134, b"09:55 "), (145, le16(20)), (147, le16(42)),
    ])


def users_record():
    le16 = lambda v: struct.pack("<H", v)
    return record(400, 3, [
        (25, pad(b"SPRINGFIELD, IL", 24)), (87, b"940310"), (98, b"Y"), (107, b"\x14"),
        (108, le16(42)), (183, le16(12)), (185, b"951231"),
    ])


def piece(data):
    # A length byte (times 4), then that many bytes.
    data = data[:255 * 4]
    data += b" " * (-len(data) % 4)
    return bytes([len(data) // 4]) + data


def dropfile_pcboard():
    # Mode byte: bit 0 reads USERS.SYS instead of PCBOARD.SYS, bit 1 a hang-up was asked for.
    # After the three pieces, the PCBOARD.DAT lines that follow the users file and caller log.
    dat = b"".join(b"setting %d\r\n" % n for n in range(31, 40))
    return {
        "pcboard_sys": b"\x00" + piece(pcboard_sys()) + piece(b"") + piece(users_record()) + dat,
        "users_sys": b"\x03" + piece(pcboard_sys()) + piece(users_sys()) +
        piece(users_record()) + dat,
    }


def tally_roundtrip():
    return {
        "three_callers": b'3\r\n"JOE CALLER",12\r\n"ZOE",1\r\n"PAT SYSOP",999\r\n',
        "count_below_entries": b' 1 \r\n"A",1\r\n"B",2\r\n',
        "empty": b"0\r\n",
    }


def settings(utf8=False, cursor_keys=False, auto_return=False, echo=True, max_length=0,
             piece=3, gaps=0):
    # Two bytes: the flags, the index of the longest input and of the piece size; then the
    # pauses before the pieces (two bits each, in turn).
    lengths, pieces = [0, 1, 8, 100], [1, 3, 16, 4096]
    a = (utf8 | cursor_keys << 1 | auto_return << 2 | echo << 3 |
         lengths.index(max_length) << 4 | pieces.index(piece) << 6)
    return bytes([a, gaps])


def caller_line():
    offers = iac(DO, 1) + iac(DO, 3) + iac(WILL, 3) + iac(WILL, 0) + iac(DO, 0) + iac(WONT, 1)
    return {
        "negotiation": settings(piece=16) + offers + iac(SB, 24, 0) + b"VT100" + iac(SE) +
        iac(SB, 31, 0, 80, 0, 24) + iac(SE) + b"JOE CALLER\r\n" + iac(NOP) + iac(AYT) +
        b"a" + iac(IAC) + b"b\r\0c\r",
        "utf8": settings(utf8=True, piece=1, gaps=0b11100100) + "Zoë Ümlaut ─┤ €\r\n".encode() +
        b"\xc3\x28\xe2\x82\xf0\x9f\x98\x80ok\r",
        "escapes_cut": settings(cursor_keys=True, gaps=0b00010000) + ESC + b"[" + ESC + b"OP" +
        ESC + b"[1;" + ESC + b"[A" + ESC + b"O" + ESC + b"[3~x\r" + ESC + b"[D" + ESC +
        b"OAH\r",
        "editing_and_wrap": settings(max_length=100, piece=4096) + b"word " * 18 + b"\b" * 12 +
        b"\x7fend\r" + ESC + b"x" + ESC + b"\r",
        "auto_return": settings(max_length=1, auto_return=True, echo=False) + b"yn\r" + ESC +
        b"[3~\r",
        "linux_keys_and_line_ends": settings(cursor_keys=True, piece=1) + ESC + b"[[A|" + ESC +
        b"[[" + ESC + b"[Bx\r\n\ny\r\0\nz\n\r" + iac(WILL) + b"\r" + iac(IAC) + b"\n",
    }


TARGETS = {
    "console_fuzz": console,
    "keys_fuzz": keys,
    "dropfile_parse_fuzz": dropfile_parse,
    "dropfile_text_fuzz": dropfile_text,
    "dropfile_pcboard_fuzz": dropfile_pcboard,
    "tally_roundtrip_fuzz": tally_roundtrip,
    "caller_line_fuzz": caller_line,
}


def main():
    for target, seeds in TARGETS.items():
        directory = CORPUS / target
        shutil.rmtree(directory, ignore_errors=True)
        directory.mkdir(parents=True)
        for name, data in seeds().items():
            (directory / name).write_bytes(data)


if __name__ == "__main__":
    main()
