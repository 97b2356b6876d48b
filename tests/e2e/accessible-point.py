#!/usr/bin/python3
# Prints the screen position of the middle of the first showing control of
# the running programs with this accessible name (and role, when given), as
# "X Y", so that a test can point at it and click as a person would:
#   accessible-point.py NAME [ROLE]
# ROLE is AT-SPI's role name ("push button", "table cell"). Needs a session
# bus with the accessibility bus launcher running (Debian's python3-pyatspi).
import sys

import pyatspi


def find(node, name, role, depth=0):
    try:
        if node.name == name and (role is None or node.getRoleName() == role) \
                and node.getState().contains(pyatspi.STATE_SHOWING):
            return node
        count = node.childCount
    except Exception:  # an object gone while it was looked at
        return None
    if depth >= 12:
        return None
    for i in range(count):
        found = find(node.getChildAtIndex(i), name, role, depth + 1)
        if found is not None:
            return found
    return None


def main():
    if len(sys.argv) not in (2, 3):
        print('usage: accessible-point.py NAME [ROLE]', file=sys.stderr)
        return 2
    name = sys.argv[1]
    role = sys.argv[2] if len(sys.argv) == 3 else None
    node = find(pyatspi.Registry.getDesktop(0), name, role)
    if node is None:
        print('no showing control named %r' % name, file=sys.stderr)
        return 1
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print('%d %d' % (box.x + box.width // 2, box.y + box.height // 2))
    return 0


if __name__ == '__main__':
    sys.exit(main())
