#pragma once

// Organisation and application names: they decide where the preferences, the
// database and the log live, and which desktop entry the window belongs to. Call
// before anything asks for a path and before the first window is created.
void applyAppIdentity();
