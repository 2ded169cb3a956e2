# The twin of render.oxa in pygame: an 8-bit display surface, a white
# background surface, the same 500 objects moved the same way; every frame
# restores the old rectangles from the background, draws every object and
# updates the dirty rectangles.
import os
import time

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
import pygame

state = 1


def draw():
    global state
    state = (state * 214013 + 2531011) & 0xFFFFFFFF
    return (state >> 16) & 0x7FFF


def rnd(low, high):
    span = high - low
    if span <= 0:
        return low
    return low + draw() % (span + 1)


def main():
    n, frames = 500, 300
    pygame.display.init()
    screen = pygame.display.set_mode((640, 400), 0, 8)
    ground = pygame.Surface((640, 400), 0, screen)
    ground.fill(screen.map_rgb((255, 255, 255)))
    screen.blit(ground, (0, 0))
    objs = []
    for i in range(n):
        size = rnd(8, 24)
        x = rnd(0, 640 - size)
        y = rnd(0, 400 - size)
        a = rnd(1, 4)
        dx = a * (rnd(0, 1) * 2 - 1)
        a = rnd(1, 4)
        dy = a * (rnd(0, 1) * 2 - 1)
        hi = rnd(0, 32767)
        colour = hi * 512 + rnd(0, 511)
        c = screen.map_rgb(((colour >> 16) & 255, (colour >> 8) & 255, colour & 255))
        objs.append([x, y, dx, dy, size, c, i % 3, None])
    start = None
    for f in range(frames + 1):
        if f == 1:
            start = time.perf_counter()   # the frames after the first picture
        if f:
            for o in objs:
                x, y, dx, dy, s = o[0], o[1], o[2], o[3], o[4]
                x += dx
                if x < 0 or x + s > 640:
                    dx = -dx
                    x += 2 * dx
                y += dy
                if y < 0 or y + s > 400:
                    dy = -dy
                    y += 2 * dy
                o[0], o[1], o[2], o[3] = x, y, dx, dy
        dirty = []
        for o in objs:
            if o[7] is not None:
                screen.blit(ground, o[7], o[7])
                dirty.append(o[7])
        for o in objs:
            x, y, s, c, k = o[0], o[1], o[4], o[5], o[6]
            if k == 0:
                r = pygame.draw.rect(screen, c, (x, y, s, s))
            elif k == 1:
                r = pygame.draw.ellipse(screen, c, (x, y, s, s))
            else:
                r = pygame.draw.line(screen, c, (x, y), (x + s, y + s))
            o[7] = r
            dirty.append(r)
        pygame.display.update(dirty)
    elapsed = time.perf_counter() - start
    result = sum(o[0] * 3 + o[1] for o in objs)
    print(f"frames: {frames} in {elapsed:.6f} s")
    print(result)


main()
