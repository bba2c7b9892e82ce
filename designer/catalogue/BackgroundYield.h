#pragma once

// Lets the event loop run pending work from inside a long operation on the
// main thread, as the framework's background yield does: timers, the engine
// pump, repaints and replies, but no user input, so that no handler of the
// operation's own control runs in between. Without an application object
// there is no loop, and it returns at once.
void BackgroundYield();

// Whether BackgroundYield lets anything run; tests switch it off, so that
// what runs when is up to the test alone.
void BackgroundYieldEnabled(bool enabled);
