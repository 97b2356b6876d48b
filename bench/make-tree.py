#!/usr/bin/env python3
"""Makes the many-files benchmark's tree once, reproducibly.

Usage: make-tree.py DIR COUNT MAX_SIZE PER_FOLDER LEVELS SEED

DIR/tree receives COUNT files of 0..MAX_SIZE bytes (sizes and contents drawn
from SEED), PER_FOLDER to a folder, the folders nested LEVELS deep. DIR/stamp
records what was made; a tree whose stamp matches is kept as it is, so later
runs reuse it. A DIR holding anything this script did not make is refused,
never emptied. Prints the tree's path.
"""

import math
import os
import random
import shutil
import sys

MARK = "velko-bench-tree"  # says that DIR is ours to empty


def fail(message):
    print(f"make-tree.py: {message}", file=sys.stderr)
    sys.exit(2)


def folder_of(index, fan_out, levels):
    """The nested folder path of the index-th folder: d3/d1/d4 for fan-out 6."""
    width = len(str(fan_out - 1))
    parts = []
    for _ in range(levels):
        index, digit = divmod(index, fan_out)
        parts.append(f"d{digit:0{width}d}")
    return os.path.join(*reversed(parts))


def main(argv):
    if len(argv) != 7:
        fail("usage: make-tree.py DIR COUNT MAX_SIZE PER_FOLDER LEVELS SEED")
    root = argv[1]
    try:
        count, max_size, per_folder, levels, seed = (int(a) for a in argv[2:])
    except ValueError:
        fail("COUNT, MAX_SIZE, PER_FOLDER, LEVELS and SEED must be whole numbers")
    if count < 1 or max_size < 0 or per_folder < 1 or levels < 1:
        fail("COUNT, PER_FOLDER and LEVELS must be at least 1, MAX_SIZE at least 0")

    stamp_path = os.path.join(root, "stamp")
    tree = os.path.join(root, "tree")
    # Bump the format when the layout or the drawing of contents changes, so
    # that an older tree is made again instead of being measured as this one.
    stamp = f"format=1 seed={seed} count={count} max={max_size} per_folder={per_folder} levels={levels}\n"

    if os.path.isdir(root) and os.listdir(root):
        if not os.path.exists(os.path.join(root, MARK)):
            fail(f"{root} holds files this benchmark did not make; choose another folder")
        try:
            with open(stamp_path) as f:
                if f.read() == stamp:
                    print(tree)
                    return
        except FileNotFoundError:
            pass  # an earlier run stopped half-way: make it again
        print(f"make-tree.py: making {tree} again (different or unfinished)", file=sys.stderr)
        if os.path.exists(stamp_path):
            os.remove(stamp_path)
        shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(root, exist_ok=True)
    open(os.path.join(root, MARK), "w").close()

    folders = math.ceil(count / per_folder)
    fan_out = max(2, math.ceil(folders ** (1.0 / levels) - 1e-9))
    while fan_out ** levels < folders:  # rounding of the root
        fan_out += 1
    name_width = len(str(per_folder - 1))

    rng = random.Random(seed)
    print(f"make-tree.py: making {count} files of 0..{max_size} bytes in {folders} folders under {tree}",
          file=sys.stderr)
    for index in range(count):
        folder_index, file_index = divmod(index, per_folder)
        folder = os.path.join(tree, folder_of(folder_index, fan_out, levels))
        if file_index == 0:
            os.makedirs(folder, exist_ok=True)
        size = rng.randrange(max_size + 1)
        data = rng.randbytes(size)
        fd = os.open(os.path.join(folder, f"f{file_index:0{name_width}d}.bin"),
                     os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            view = memoryview(data)
            while view:
                view = view[os.write(fd, view):]
        finally:
            os.close(fd)
    # The stamp last: a tree whose making was stopped has none.
    with open(stamp_path, "w") as f:
        f.write(stamp)
    print(tree)


if __name__ == "__main__":
    main(sys.argv)
