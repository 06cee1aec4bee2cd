#!/usr/bin/env python3
"""Draws money and income per minute of a seeded autoplay run as a small PNG (standard library
only). Make the trace with:

  printshop --headless --autoplay --seconds 14400 --seed 1 \
    --watch Managers/GameManager:GameManager.money --trace trace.jsonl
  scripts/pacing_chart.py trace.jsonl docs/pacing.png

Green: money held; orange: coins earned per minute (each scaled to its own highest value, written
at the top left in its colour). Ticks mark the hours."""
import json, struct, sys, zlib

W, H, M = 720, 360, 40
DIGITS = {  # 3x5 pixel figures
    '0': '111101101101111', '1': '010110010010111', '2': '111001111100111', '3': '111001111001111',
    '4': '101101111001001', '5': '111100111001111', '6': '111100111101111', '7': '111001001001001',
    '8': '111101111101111', '9': '111101111001111', 'h': '100100111101101', '/': '001001010100100',
    'k': '100101110101101', ' ': '000000000000000'}


def main(trace, out):
    money, income, prev = [], [], None
    for line in open(trace):
        d = json.loads(line)
        t, m = d['time'], d['Managers/GameManager:GameManager.money']
        minute = int(t // 60)
        while len(income) <= minute:
            income.append(0)
            money.append(m)
        if prev is not None and m > prev:
            income[minute] += m - prev
        money[minute] = m
        prev = m
    if len(income) > 1:  # the last minute is only begun
        income, money = income[:-1], money[:-1]
    px = [[(255, 253, 248)] * W for _ in range(H)]

    def dot(x, y, c, r=1):
        for yy in range(y - r + 1, y + r):
            for xx in range(x - r + 1, x + r):
                if 0 <= xx < W and 0 <= yy < H:
                    px[yy][xx] = c

    def line(x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c, 2)

    def text(x, y, s, c, scale=3):
        for ch in s:
            bits = DIGITS.get(ch, DIGITS[' '])
            for i, b in enumerate(bits):
                if b == '1':
                    for yy in range(scale):
                        for xx in range(scale):
                            dot(x + (i % 3) * scale + xx, y + (i // 3) * scale + yy, c)
            x += 4 * scale

    grey = (170, 170, 180)
    line(M, H - M, W - M, H - M, grey)
    line(M, M, M, H - M, grey)
    minutes = len(income)
    for h in range(0, minutes // 60 + 1):
        x = M + (W - 2 * M) * h * 60 // max(1, minutes - 1)
        line(x, H - M, x, H - M + 8, grey)
        text(x - 6, H - M + 12, '%dh' % h, grey)
    for series, colour in ((money, (60, 170, 90)), (income, (240, 140, 40))):
        top = max(series) or 1
        pts = [(M + (W - 2 * M) * i // max(1, minutes - 1), H - M - (H - 2 * M) * v // top)
               for i, v in enumerate(series)]
        for a, b in zip(pts, pts[1:]):
            line(a[0], a[1], b[0], b[1], colour)
    text(M + 10, 10, '%dk' % (max(money) // 1000), (60, 170, 90))
    text(M + 150, 10, '%d' % max(income), (240, 140, 40))
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in px)
    chunk = lambda k, d: struct.pack('>I', len(d)) + k + d + struct.pack('>I', zlib.crc32(k + d))
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    open(out, 'wb').write(png)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit('usage: pacing_chart.py TRACE.jsonl OUT.png')
    main(sys.argv[1], sys.argv[2])
