#!/usr/bin/env python3
"""Checks the context-menu actions installed for the file managers, as those
file managers read them: where they look, what they show for how many
selected files, and the command line they start.

Usage: check_filemanagers.py PREFIX   (PREFIX is the installed usr/ tree)
Prints one line per failure and exits 1 when there was any."""
import configparser
import os
import shlex
import sys

LABEL = "Checksum with Velko-CRC32"
PROGRAM = "velko-crc32"
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def read_key_file(path):
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",), strict=True)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser


def desktop_exec_argv(exec_line, files):
    """Expands an Exec line as desktop entries are expanded: %F is
    every file as its own argument, %f the first."""
    argv = []
    for word in shlex.split(exec_line):
        if word == "%F":
            argv.extend(files)
        elif word == "%f":
            argv.extend(files[:1])
        else:
            argv.append(word)
    return argv


def nemo_exec_argv(action, files):
    """Expands an Exec line as Nemo does: the %F token becomes the paths,
    each in the configured quotes, separated by spaces; the command is then
    split as a shell would (GLib's g_shell_parse_argv)."""
    quote = {"double": '"', "single": "'", "backtick": "`"}.get(action.get("Quote", ""), "")
    inserted = " ".join(quote + f.replace('"', '\\"') + quote for f in files)
    return shlex.split(action["Exec"].replace("%F", inserted))


def expected_argv(files):
    return [PROGRAM, "--files", *files]


SAMPLES = [["/home/ann/Downloads/disk image.iso"],
           ["/home/ann/a b/first.iso", "/home/ann/it's second.iso"]]


def check_dolphin(prefix):
    # KIO 5.85 and later (Debian 12 has 5.103) and KF6 read service menus in
    # kio/servicemenus of every data folder; KF5's older place was
    # kservices5/ServiceMenus, which KF6 reads only for compatibility.
    path = os.path.join(prefix, "share/kio/servicemenus/velko-crc32.desktop")
    if not os.path.isfile(path):
        fail("no Dolphin service menu at share/kio/servicemenus/velko-crc32.desktop")
        return
    entry = read_key_file(path)
    head = entry["Desktop Entry"]
    if head.get("Type") != "Service":
        fail("service menu Type is %r" % head.get("Type"))
    mimes = [m for m in head.get("MimeType", "").split(";") if m]
    if mimes != ["all/allfiles"]:
        fail("service menu offers itself for %r, not every file and no folder (all/allfiles)" % mimes)
    if head.get("X-KDE-Protocols") != "file":
        fail("service menu is not limited to local files")
    if (head.get("X-KDE-MinNumberOfUrls"), head.get("X-KDE-MaxNumberOfUrls")) != ("1", "2"):
        fail("service menu does not show for exactly one or two files")
    actions = [a for a in head.get("Actions", "").split(";") if a]
    if len(actions) != 1:
        fail("service menu has actions %r, not one" % actions)
        return
    action = entry["Desktop Action " + actions[0]]
    if action.get("Name") != LABEL:
        fail("service menu says %r" % action.get("Name"))
    for files in SAMPLES:
        argv = desktop_exec_argv(action.get("Exec", ""), files)
        if argv != expected_argv(files):
            fail("Dolphin with %d file(s) runs %r" % (len(files), argv))


def check_nemo(prefix):
    folder = os.path.join(prefix, "share/nemo/actions")
    found = sorted(f for f in os.listdir(folder) if f.endswith(".nemo_action")) if os.path.isdir(folder) else []
    if not found:
        fail("no Nemo actions in share/nemo/actions")
        return
    by_selection = {}
    for name in found:
        action = read_key_file(os.path.join(folder, name))["Nemo Action"]
        if action.get("Name") != LABEL:
            fail("%s says %r" % (name, action.get("Name")))
        if action.get("Extensions") != "nodirs;":
            fail("%s is offered for %r, not for files only" % (name, action.get("Extensions")))
        if PROGRAM not in action.get("Dependencies", "").split(";"):
            fail("%s does not hide itself when %s is gone" % (name, PROGRAM))
        by_selection[action.get("Selection", "").lower()] = (name, action)
    if sorted(by_selection) != ["2", "s"]:
        fail("Nemo actions are for selections %r, not one file (s) and two (2)" % sorted(by_selection))
    for selection, files in (("s", SAMPLES[0]), ("2", SAMPLES[1])):
        if selection in by_selection:
            name, action = by_selection[selection]
            try:
                argv = nemo_exec_argv(action, files)
            except ValueError as error:  # Nemo would not start it either
                argv = "nothing (%s)" % error
            if argv != expected_argv(files):
                fail("%s with %d file(s) runs %r" % (name, len(files), argv))


def main():
    prefix = sys.argv[1]
    check_dolphin(prefix)
    check_nemo(prefix)
    if not os.access(os.path.join(prefix, "bin", PROGRAM), os.X_OK):
        fail("the actions start %s, which is not in bin/" % PROGRAM)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
