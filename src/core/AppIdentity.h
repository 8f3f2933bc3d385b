#pragma once

// Organisation and application names: they decide where the preferences, the
// database and the log live. Call before anything asks for a path.
void applyAppIdentity();
