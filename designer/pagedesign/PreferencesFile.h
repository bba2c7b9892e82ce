#pragma once

// Writes the application's preferences to their file when the store is
// one that has a file; a failure is reported to the user by the store.
void writePreferences();
