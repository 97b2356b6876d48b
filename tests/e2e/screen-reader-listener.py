#!/usr/bin/python3
# Listens on the session's AT-SPI bus as a screen reader does and writes a
# line for each event a screen reader speaks from, until it is ended:
#   focus: ROLE: NAME          an object got the keyboard focus
#   notification: NAME         a notification appeared
#   value: ROLE: NAME: VALUE   a progress bar's value changed
# It prints "listening" once it is registered. Needs a session bus with the
# accessibility bus launcher running (Debian's python3-pyatspi).
import signal
import sys

import pyatspi
from gi.repository import GLib


def say(line):
    print(line, flush=True)


def described(obj):
    return '%s: %s' % (obj.getRoleName(), obj.name)


def heard(event):
    try:
        source = event.source
        if event.type.startswith('object:state-changed:focused'):
            if event.detail1:
                say('focus: ' + described(source))
        elif event.type.startswith('object:state-changed:showing'):
            if event.detail1 and source.getRole() == pyatspi.ROLE_NOTIFICATION:
                say('notification: ' + source.name)
        elif event.type.startswith('object:property-change:accessible-value'):
            if source.getRole() == pyatspi.ROLE_PROGRESS_BAR:
                say('value: %s: %g' % (described(source), source.queryValue().currentValue))
    except Exception as error:  # an object gone before it was asked
        say('unreadable event %s: %s' % (event.type, error))


def main():
    pyatspi.Registry.registerEventListener(
        heard, 'object:state-changed:focused', 'object:state-changed:showing',
        'object:property-change:accessible-value')
    for ending in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_HIGH, ending, lambda: pyatspi.Registry.stop() or False)
    GLib.idle_add(lambda: say('listening') or False)
    pyatspi.Registry.start()
    return 0


if __name__ == '__main__':
    sys.exit(main())
