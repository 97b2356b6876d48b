#pragma once

// A hang-up, termination or Ctrl-C ends the window program as closing its
// windows does: each window closes (what it runs is stopped and waited for:
// a signature check removes its folder, its verifier is killed), the event
// loop ends, and then the program ends as the signal would have ended it.
// A signal the program ignores (nohup) stays ignored.

// Once the application object exists, before the first window shows.
void endOnSignals();
// Whether a signal has asked the program to end.
bool endRequestedBySignal();
// After the event loop and the windows are gone: the signal raised again,
// now at its default action; returns only when none came.
void endAsTheSignalWould();
