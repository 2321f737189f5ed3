// Starting the external graph viewer as a detached process.
#pragma once

// Starts the program argv[0], found on the executable search path, with the argument vector
// argv (ended by a null entry) and this process's environment. No shell is involved, so no
// argument is ever read as a command. The child runs in its own session with standard input,
// output and error on /dev/null; it is never waited for. Returns at once; a program that cannot
// be found or started is ignored.
void launchViewer(const char* const* argv);
