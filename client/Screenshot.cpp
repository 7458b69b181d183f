/*
 * Copies the framebuffer into memory and saves it as a PNG, turning the picture upright by walking
 * the rows backwards.
 */
#include "client/Screenshot.h"

#include <cstdio>
#include <vector>

#include <epoxy/gl.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace client {

bool WriteScreenshot(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> pixels(row * static_cast<size_t>(height));
    glFinish();
    // The buffer has no padding between rows. GL's default alignment of 4 would stretch a 5 pixel
    // row from 15 to 16 bytes and write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL's first row is the bottom one; a PNG's is the top one.
    const unsigned char* last = pixels.data() + row * static_cast<size_t>(height - 1);
    // The negative stride makes the writer step from the last row in memory back to the first.
    if (!stbi_write_png(path.c_str(), width, height, 3, last, -static_cast<int>(row))) {
        std::fprintf(stderr, "hv-client: cannot write the screenshot %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace client
