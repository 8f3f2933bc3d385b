#pragma once

#include <QString>

// The calling stack as one line of frames separated by " <- ", for logging a
// failure where it is caught.
QString currentStackTrace(int skipFrames = 1);
