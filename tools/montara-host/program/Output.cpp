/*
 * Turns host frames into RGB PNG files and float channels into a WAV file. WritePng reverses the
 * blue-green-red order of the pixels row by row in one reused buffer; float frames pass through
 * FloatTo16 on the way, 8-bit frames are copied byte by byte. WriteWav interleaves the channels in
 * memory and writes them in one call. Both return false on failure and put the message in error,
 * which must not be null.
 */
#include "Output.h"

#include <png.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace montara {

// Rounds to the nearest step: 0.25 gives 16383.75 and so 16384. The negated test is what catches
// NaN, since v > 0 is false for it.
uint16_t FloatTo16(float v) {
    if (!(v > 0.0f)) return 0;  // NaN and negatives
    if (v >= 1.0f) return 65535;
    return uint16_t(std::lround(double(v) * 65535.0));
}

bool WritePng(const std::string& path, const hostsim::HostFrame& frame, std::string* error) {
    const bool floats = frame.format == hostapi::kBgrx32f;
    if (!floats && frame.format != hostapi::kBgrx8) {
        *error = "only 'bgrx' and 'BGrx' frames are written as PNG";
        return false;
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) {
        *error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(fp);
        *error = "libpng could not start";
        return false;
    }
    const uint32_t w = frame.width(), h = frame.height();
    std::vector<uint8_t> row(size_t(w) * (floats ? 6 : 3));
    // libpng reports an error by jumping back here, where setjmp then returns nonzero. row is
    // built before this point, so the jump does not skip its destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        *error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, w, h, floats ? 16 : 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* src = frame.pixels + size_t(y) * size_t(frame.rowBytes);
        for (uint32_t x = 0; x < w; ++x) {
            if (floats) {
                float bgr[3];
                std::memcpy(bgr, src + size_t(x) * 16, sizeof bgr);
                const float rgb[3] = {bgr[2], bgr[1], bgr[0]};
                for (int c = 0; c < 3; ++c) {
                    uint16_t v = FloatTo16(rgb[c]);
                    row[size_t(x) * 6 + c * 2] = uint8_t(v >> 8);  // PNG samples are big-endian
                    row[size_t(x) * 6 + c * 2 + 1] = uint8_t(v);
                }
            } else {
                const uint8_t* p = src + size_t(x) * 4;
                row[size_t(x) * 3] = p[2];
                row[size_t(x) * 3 + 1] = p[1];
                row[size_t(x) * 3 + 2] = p[0];
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk as late as fclose, so a full disk can show up here first.
    if (std::fclose(fp) != 0) {
        *error = "cannot finish " + path;
        return false;
    }
    return true;
}

bool WriteWav(const std::string& path, const std::vector<std::vector<float>>& samples, int sampleRate,
              std::string* error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = int(samples.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        *error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // The first channel sets the length; the others must hold at least as many samples. With 2
    // channels, sample 3 of channel 1 lands at index 3 * 2 + 1 = 7.
    const size_t frames = samples.empty() ? 0 : samples[0].size();
    std::vector<float> interleaved(frames * samples.size());
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < samples.size(); ++c) interleaved[i * samples.size() + c] = samples[c][i];
    const sf_count_t written = sf_writef_float(f, interleaved.data(), sf_count_t(frames));
    sf_close(f);
    if (written != sf_count_t(frames)) {
        *error = "short write to " + path;
        return false;
    }
    return true;
}

}  // namespace montara
