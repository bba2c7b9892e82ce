#pragma once

// Connects the windows to the services below them, which know no window:
// the engine's events reach the recorder, the dashboards, the log and the
// main window; the devices' simple commands ask for their values in the
// parameters dialog. Once a process; a second call changes nothing.
void connectApplication();
