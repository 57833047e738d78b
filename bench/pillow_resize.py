#!/usr/bin/python3
"""Times Pillow's Image.resize(..., LANCZOS) on the pictures resize_bench uses.

Run with Debian's /usr/bin/python3 (python3-pil); optional arguments name the
cases to time (e.g. 2048x2048_to_1024x1024), default all. Prints one line per case:
    PILLOW <src w>x<src h>_to_<dst w>x<dst h> <best ms> <median ms> <runs>
The pictures are RGBA with random content, like the C++ side.
"""
import random
import statistics
import sys
import time

try:
    import PIL
    from PIL import Image
except ImportError:
    print("PILLOW unavailable: python3-pil is not installed")
    sys.exit(0)

CASES = [((2048, 2048), (1024, 1024)), ((1000, 750), (1024, 1024)), ((1024, 1024), (256, 256))]
LANCZOS = getattr(Image, "Resampling", Image).LANCZOS


def time_case(src, dst, budget=1.5, min_runs=5, max_runs=60):
    rnd = random.Random(12345)
    img = Image.frombytes("RGBA", src, rnd.randbytes(src[0] * src[1] * 4))
    img.resize(dst, LANCZOS)  # warm-up
    times = []
    start = time.perf_counter()
    while len(times) < min_runs or (time.perf_counter() - start < budget and len(times) < max_runs):
        t0 = time.perf_counter()
        img.resize(dst, LANCZOS)
        times.append((time.perf_counter() - t0) * 1000.0)
    return min(times), statistics.median(times), len(times)


def key(src, dst):
    return "%dx%d_to_%dx%d" % (src[0], src[1], dst[0], dst[1])


def main():
    print("PILLOW version %s" % getattr(PIL, "__version__", "?"))
    wanted = set(sys.argv[1:])
    for src, dst in CASES:
        if wanted and key(src, dst) not in wanted:
            continue
        best, median, runs = time_case(src, dst)
        print("PILLOW %s %.3f %.3f %d" % (key(src, dst), best, median, runs))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
