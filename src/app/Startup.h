#pragma once

// The program's start-up sequence and event loop. Returns the exit status.
int runTavrel(int argc, char **argv);
