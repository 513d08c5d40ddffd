#!/usr/bin/python3
"""Records the bytes real programs send to a terminal, for the ANSI terminal's tests.

    tests/ansi/record_session.py OUT_DIR [NAME...]

Each session runs its program behind a pseudo-terminal of 24 rows and 80 columns with
TERM=xterm, types its keys once the program's output shows what it waits for, and writes
everything the program sent to OUT_DIR/NAME.bin. The recordings are committed; run this
again only to make new ones. Besides the sessions, "handmade.bin" is written: a stream made
here that uses every sequence the terminal handles.
"""

import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 24, 80
ESC = b"\x1b"


def arrow(letter):
    # Up and the others as the terminal sends them: ESC O x once the program asked for
    # application cursor keys (readline does), ESC [ x otherwise.
    return lambda output: (ESC + b"O" if b"\x1b[?1h" in output else ESC + b"[") + letter


UP, LEFT = arrow(b"A"), arrow(b"D")
BACKSPACE, DELETE, ENTER = b"\x08", ESC + b"[3~", b"\r"


def run_session(argv, steps, cwd=None, env_extra=None):
    """Runs argv on a pseudo-terminal; each step is (text to wait for, keys to type)."""
    pid, fd = pty.fork()
    if pid == 0:
        env = {"TERM": "xterm", "PATH": "/usr/bin:/bin", "HOME": cwd or "/tmp",
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "PYTHONSTARTUP": ""}
        env.update(env_extra or {})
        if cwd:
            os.chdir(cwd)
        os.execve(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    output = b""
    step = 0
    seen = 0  # where to look for the next step's text
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if step < len(steps) and steps[step][0].encode() in output[seen:]:
            seen = output.index(steps[step][0].encode(), seen) + 1
            keys = steps[step][1]
            for key in keys:
                os.write(fd, key(output) if callable(key) else key)
                time.sleep(0.15)
                output += drain(fd)
            step += 1
            continue
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:  # the program ended
                break
            if not chunk:
                break
            output += chunk
    os.waitpid(pid, 0)
    if step < len(steps):
        sys.exit(f"{argv[0]}: never saw {steps[step][0]!r}")
    return output


def drain(fd):
    data = b""
    while select.select([fd], [], [], 0.05)[0]:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def python_repl():
    return run_session(["/usr/bin/python3", "-q", "-i"], [
        (">>> ", [b"word = 'abcdef'", ENTER]),
        (">>> ", [b"print(word.upper(), 123 + 456)", ENTER]),
        (">>> ", [UP, LEFT, LEFT, BACKSPACE, DELETE, b"9", ENTER]),
        (">>> ", [b"for i in range(30): print('line', i, '*' * i)", ENTER, ENTER]),
        (">>> ", [b"\x04"]),
    ])


def lua_repl():
    return run_session(["/usr/bin/lua5.4", "-i"], [
        ("> ", [b"t = {3, 1, 2}", ENTER]),
        ("> ", [b"table.sort(t); print(table.concat(t, ', '), 123 + 456)", ENTER]),
        ("> ", [UP, LEFT, LEFT, BACKSPACE, DELETE, b"9", ENTER]),
        ("> ", [b"for i = 1, 25 do print(i, string.rep('-', i)) end", ENTER]),
        ("> ", [b"os.exit()", ENTER]),
    ])


def ls_colour():
    folder = tempfile.mkdtemp(prefix="ls-colour-")
    try:
        for name in ("notes.txt", "firmware.hex", "image.bin", "archive.tar.gz"):
            open(os.path.join(folder, name), "w").close()
        os.mkdir(os.path.join(folder, "src"))
        os.mkdir(os.path.join(folder, "build"))
        os.symlink("notes.txt", os.path.join(folder, "latest"))
        os.symlink("missing", os.path.join(folder, "dangling"))
        script = os.path.join(folder, "flash.sh")
        open(script, "w").close()
        os.chmod(script, 0o755)
        return run_session(["/bin/ls", "--color=always", "-F", "-w", "80", folder + "/"], [],
                           cwd=folder)
    finally:
        shutil.rmtree(folder)


LOG_SCRIPT = r"""
import random
random.seed(4)
levels = [("32", "I"), ("33", "W"), ("31", "E"), ("1;32", "I")]
tags = ["main", "wifi", "sensor", "spi_flash", "heap_init"]
tick = 0
for n in range(70):
    colour, letter = random.choice(levels)
    tick += random.randrange(1, 400)
    print(f"\x1b[0;{colour}m{letter} ({tick}) {random.choice(tags)}: step {n}, "
          f"free {random.randrange(100000)} bytes\x1b[0m")
"""


def coloured_log():
    return run_session(["/usr/bin/python3", "-c", LOG_SCRIPT], [])


def handmade():
    """Every sequence the terminal handles, with text around each so that the screen shows
    what it did. No alternate screen and no DCS string: pyte, the outside oracle, has
    neither (the table tests check them)."""
    csi = lambda s: ESC + b"[" + s.encode()
    parts = [
        csi("2J") + csi("H") + b"home",
        b"".join(csi(f"{row};1H") + b"fill %d " % row * 8 for row in range(1, 25)),
        csi("9;40H") + csi("1J") + b"J1 above\r\n",
        b"C0: abc\rX\tT1\tT2\x08\x08B\x07 bell\r\n",
        b"line feed only\nnext\r\n",
        csi("5;10H") + b"at 5,10" + csi("2A") + b"up2" + csi("3B") + b"down3",
        csi("4C") + b"fw4" + csi("6D") + b"bk6" + csi("20G") + b"col20",
        csi("8;3f") + b"hvp" + csi("12d") + b"row12",
        csi("1;1H") + b"0123456789abcdefghij" + csi("1;5H") + csi("K"),
        csi("2;1H") + b"0123456789abcdefghij" + csi("2;5H") + csi("1K"),
        csi("3;1H") + b"0123456789abcdefghij" + csi("3;5H") + csi("2K"),
        csi("4;1H") + b"insert:ABCDEF" + csi("4;8H") + csi("3@") + b"+" + csi("4;3H") + csi("2P"),
        csi("13;1H") + b"row13" + csi("14;1H") + b"row14" + csi("13;1H") + csi("2L") + csi("1M"),
        ESC + b"7" + csi("20;20H") + b"saved" + ESC + b"8" + b"<back",
        csi("s") + csi("21;30H") + b"sco" + csi("u") + b"<sco back",
        csi("1m") + b"bold" + csi("22m") + csi("3m") + b"italic" + csi("23m") + csi("4m") + b"under" +
        csi("24m") + csi("7m") + b"rev" + csi("27m") + csi("2m") + b"faint" + csi("0m"),
        csi("16;1H") + b"".join(csi(f"{30 + i};{47 - i}m") + b"c" for i in range(8)) + csi("0m"),
        b"".join(csi(f"{90 + i};{107 - i}m") + b"b" for i in range(8)) + csi("39;49m") + b"d",
        csi("17;1H") + b"".join(csi(f"38;5;{n};48;5;{255 - n}m") + b"x" for n in range(0, 256, 9)),
        csi("0m") + csi("18;1H") + csi("38;2;10;200;30m") + b"rgb" + csi("48;2;250;128;1m") + b"bg" +
        csi("m") + b" reset",
        csi("19;1H") + ESC + b"]0;a window title\x07" + b"osc" + ESC + b"]2;other" + ESC + b"\\" +
        b"|" + csi("?1234z") + b"unknown|",
        csi("20;1H") + b"bad utf8: \xff\xfe \xc3( \xe2\x82 ok \xc3\xa9 e\xcc\x81 \xe2\x82\xac wide \xe4\xb8\xad\xe6\x96\x87|",
        csi("6n") + csi("c"),
        csi("22;1H") + csi("1;5r") + csi("5;1H") + b"\r\nin region\r\nscrolls\r\n" + csi("r"),
        csi("8;12r") + csi("12;1H") + b"\r\nlow region\r\nstays\r\n" + csi("r"),
        csi("24;1H") + b"".join(b"bottom %d\r\n" % n for n in range(6)),
        csi("23;20H") + csi("0J") + b"J0 below",
        csi("?25l") + csi("?25h") + csi("?1h") + b" cursor keys" + csi("?1l") + csi("3;3H"),
    ]
    return b"".join(parts)


SESSIONS = {
    "python-repl": python_repl,
    "lua-repl": lua_repl,
    "ls-colour": ls_colour,
    "coloured-log": coloured_log,
    "handmade": handmade,
}


def main():
    out_dir = sys.argv[1]
    for name in sys.argv[2:] or SESSIONS:
        data = SESSIONS[name]()
        with open(os.path.join(out_dir, name + ".bin"), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
