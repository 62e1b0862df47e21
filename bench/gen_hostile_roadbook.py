#!/usr/bin/env python3
"""Writes a crafted roadbook document for memory measurements, streamed so the writer itself
stays small. Kinds: title, caption, icon (one string of --mib MiB in that place) and notes
(as many small notes as fit in --mib MiB)."""
import argparse
import sys

CHUNK = 1 << 20


def write_long(out, mib):
    block = b"A" * CHUNK
    for _ in range(mib):
        out.write(block)


def point(i):
    return b'{"lat":%.6f,"lon":%.6f}' % (45.0 + i * 1e-5, 7.0 + i * 1e-5)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kind", choices=["title", "caption", "icon", "notes"])
    ap.add_argument("out")
    ap.add_argument("--mib", type=int, default=256)
    a = ap.parse_args()
    with open(a.out, "wb") as out:
        if a.kind == "notes":
            target = a.mib * CHUNK
            out.write(b'{"meta":{"titolo":"Many notes"},"notes":[')
            written, n = 0, 0
            while written < target // 2:
                rec = b'%s{"num":%d,"idx":%d,"testo":"n%d","icons":[]}' % (b"," if n else b"", n + 1, n, n)
                out.write(rec)
                written += len(rec)
                n += 1
            out.write(b'],"track":[')
            for i in range(n):
                out.write((b"," if i else b"") + point(i))
            out.write(b"]}")
            print(f"{n} notes", file=sys.stderr)
            return
        out.write(b'{"meta":{"titolo":"')
        if a.kind == "title":
            write_long(out, a.mib)
        else:
            out.write(b"Crafted")
        out.write(b'"},"track":[%s,%s],"notes":[{"num":1,"idx":0,"testo":"' % (point(0), point(1)))
        if a.kind == "caption":
            write_long(out, a.mib)
        else:
            out.write(b"Start")
        out.write(b'","icons":[')
        if a.kind == "icon":
            out.write(b'{"file":"","angle":0,"size":28,"flipX":false,"name":"')
            write_long(out, a.mib)
            out.write(b'.png"}')
        out.write(b']},{"num":2,"idx":1,"testo":"End","icons":[]}]}')


if __name__ == "__main__":
    main()
