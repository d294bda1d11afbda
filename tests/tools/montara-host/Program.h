// Running montara-host as a child process and reading back the PNG files it writes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. RunProgram reads it to build the child's
// environment.
extern char** environ;

// Status stays -1 when the program could not be started. A child ended by signal 11 gives 128 + 11
// = 139.
struct Outcome {
    int status = -1;  // exit status, or 128 + the signal
    std::string out, err;
};

// A file that cannot be opened yields an empty string, the same as an empty file.
inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs argv with the environment plus `env` (NAME=value entries replace the inherited
// ones); standard output and error go through files in `work`.
inline Outcome RunProgram(std::vector<std::string> argv, const std::vector<std::string>& env,
                          const std::filesystem::path& work) {
    // These pointers refer to the strings in argv, which is a by-value copy, so they stay valid
    // and writable until the function returns.
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::vector<std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // The compared prefix includes the '=', so an entry for PATH does not replace PATHEXT.
        // Entries in env therefore need a '=': without one the prefix is empty and matches every
        // inherited entry.
        for (const std::string& x : env) replaced = replaced || entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
        if (!replaced) merged.push_back(entry);
    }
    merged.insert(merged.end(), env.begin(), env.end());
    // Collected only once merged is complete, since further growth could move the strings and
    // leave these pointers dangling.
    std::vector<char*> cenv;
    for (std::string& e : merged) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const std::filesystem::path out = work / "stdout", err = work / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files rather than pipes let the parent wait first and read afterwards, with no pipe that
    // could fill up and block the child. O_TRUNC discards the output of an earlier run in the same
    // folder.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Outcome o;
    // posix_spawn does not search PATH, so argv[0] must be a usable path. It returns an error
    // number directly.
    const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << cargv[0];
        return o;
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    o.out = Slurp(out);
    o.err = Slurp(err);
    return o;
}

// For an RGB image rgb holds width * height * 3 samples, and depth tells whether they run to 255
// or 65535.
struct Png {
    uint32_t width = 0, height = 0;
    int depth = 0;
    std::vector<uint16_t> rgb;  // samples, row by row
};

// An RGB PNG's samples; empty when the file is missing or not RGB.
inline Png ReadPng(const std::filesystem::path& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return Png{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Png p;
    // libpng reports a decoding error by jumping back to this point, which turns a damaged file
    // into an empty Png.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Png{};
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    p.width = png_get_image_width(png, info);
    p.height = png_get_image_height(png, info);
    p.depth = png_get_bit_depth(png, info);
    // For another colour type the loop below is skipped: rgb stays empty while width, height and
    // depth are still filled in.
    const bool rgb = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB;
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    for (uint32_t y = 0; rgb && y < p.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        // PNG stores 16-bit samples high byte first, so bytes 0x12 0x34 become 0x1234. 8-bit
        // samples are widened without scaling.
        for (uint32_t i = 0; i < p.width * 3; ++i)
            p.rgb.push_back(p.depth == 16 ? uint16_t(row[2 * i] << 8 | row[2 * i + 1]) : row[i]);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}
