#pragma once

// Lets the event loop run pending work from inside a long operation on the
// main thread, as the framework's background yield does. Without an
// application object there is no loop, and it returns at once.
void BackgroundYield();
