#pragma once

// The body of a Windows program built on the start-up of process_start.cpp,
// in place of main: called once, after the constructors; its result is the
// process exit status. Nothing runs after it: no atexit function, no static
// destructor, no flush of msvcrt's streams.
int ProgramMain();
