#!/usr/bin/python3
# Runs Debian's Orca (/usr/bin/orca) as it is, with three changes a test
# needs: its debug file is written line by line (Orca leaves it buffered,
# so what it said would arrive kilobytes late), and it neither renames its
# process to "orca" nor refuses to start beside another user's Orca, so a
# test on a shared machine never meets, nor is met by, another screen
# reader by name.
#   run-orca.py DEBUG_FILE ORCA_ARGUMENTS...
# ORCA_ARGUMENTS must include --debug-file=DEBUG_FILE.
import builtins
import sys

ORCA = '/usr/bin/orca'


def main():
    debug_file = sys.argv[1]
    real_open = builtins.open

    def line_buffered_open(file, mode='r', buffering=-1, *args, **kwargs):
        if str(file) == debug_file and 'w' in mode:
            buffering = 1
        return real_open(file, mode, buffering, *args, **kwargs)

    builtins.open = line_buffered_open
    sys.argv = [ORCA] + sys.argv[2:]
    launcher = {'__name__': 'orca_launcher', '__file__': ORCA}
    with real_open(ORCA) as source:
        exec(compile(source.read(), ORCA, 'exec'), launcher)
    launcher['setProcessName'] = lambda name: None
    launcher['otherOrcas'] = lambda: []
    return launcher['main']()


if __name__ == '__main__':
    sys.exit(main())
