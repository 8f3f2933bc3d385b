#pragma once

// Registers the compiled-in assets (":/assets/…") and the Inter typeface. The
// resources live in a static library, so they must be pulled in explicitly.
namespace resources {
void init();
// Loads Inter into the font database and makes it the application's typeface.
// Needs a QGuiApplication. Returns false when the font could not be loaded.
bool installInterFont();
} // namespace resources
