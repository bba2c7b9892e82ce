#pragma once

// Connects the parts of the application that know nothing of one another.
// The windows to the services below them: the engine's events reach the
// recorder, the dashboards, the log and the main window; the devices'
// simple commands ask for their values in the parameters dialog. The
// framework to the engine: its TLS trusts the engine's CA bundle and its
// mail goes out through the engine's SMTP client. Once a process; a second
// call changes nothing.
void connectApplication();
