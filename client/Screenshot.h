#pragma once
#include <string>

namespace client {

/// Reads the current framebuffer (width x height pixels, bottom-up in GL) and writes it top-down as an RGB PNG.
/// False with a message on stderr when the file cannot be written.
bool WriteScreenshot(const std::string& path, int width, int height);

}  // namespace client
