// Ctrl+C and termination requests end the application's event loop like a normal quit, so
// a tool can close its log and take down what it set up before it exits.
#pragma once

// SIGINT and SIGTERM (on Windows also Ctrl+Break) quit the running QCoreApplication.
// Call once, after the application object exists.
void quitOnStopSignals();

// The signal that ended the event loop, or 0 when it ended otherwise.
int stopSignal();

// The signal's usual name ("SIGINT"), for messages.
const char *stopSignalName(int signal);
