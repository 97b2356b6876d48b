#!/usr/bin/python3
# Reads what a screen reader reads of a control of the running program, over
# the real AT-SPI bus of the session: the description (the verdict's words)
# or, with --text, the text of the first control with this accessible name.
#   accessible-words.py [--text] NAME
# Needs a session bus with the accessibility bus launcher running, and the
# program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
import sys

import dbus

ACCESSIBLE = 'org.a11y.atspi.Accessible'
PROPERTIES = 'org.freedesktop.DBus.Properties'


def find(bus, name, path, wanted, depth=0):
    node = bus.get_object(name, path)
    if str(node.Get(ACCESSIBLE, 'Name', dbus_interface=PROPERTIES)) == wanted:
        return node
    if depth >= 8:
        return None
    for child_name, child_path in node.GetChildren(dbus_interface=ACCESSIBLE):
        found = find(bus, child_name, child_path, wanted, depth + 1)
        if found is not None:
            return found
    return None


def main():
    args = sys.argv[1:]
    text = args[:1] == ['--text']
    if text:
        args = args[1:]
    if len(args) != 1:
        print('usage: accessible-words.py [--text] NAME', file=sys.stderr)
        return 2
    session = dbus.SessionBus()
    address = session.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(dbus_interface='org.a11y.Bus')
    bus = dbus.bus.BusConnection(address)
    node = find(bus, 'org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root', args[0])
    if node is None:
        print('no control named %r' % args[0], file=sys.stderr)
        return 1
    if text:
        print(str(node.GetText(0, -1, dbus_interface='org.a11y.atspi.Text')))
    else:
        print(str(node.Get(ACCESSIBLE, 'Description', dbus_interface=PROPERTIES)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
