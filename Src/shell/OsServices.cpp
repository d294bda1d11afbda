/*
 * Moves, copies and deletes files named in UTF-16, never replacing an existing destination. Names
 * are converted strictly first, and a bad or empty one fails before any system call. A move tries
 * the cheapest way first: an exclusive rename, then a hard link plus unlink where that rename is
 * unsupported, and a full copy only across file systems. The seam checks let a test force each
 * fallback by setting the errno a refusing system would give.
 */
#include "OsServices.h"

#include "ModuleSeams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace os {

namespace {

void AppendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool ToPath(const char16_t* text, std::string& path) {
    return UTF16ToUTF8Strict(text, path) && !path.empty();
}

int RenameNoReplace(const char* from, const char* to) {
    if (seam::RefuseRenameNoReplace()) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int Link(const char* from, const char* to) {
    if (seam::RefuseLink()) {
        errno = EXDEV;
        return -1;
    }
    return ::link(from, to);
}

bool WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

bool CopyContents(int in, int out) {
    bool useRange = !seam::RefuseCopyFileRange();
    while (useRange) {
        // Null offsets make the call advance both descriptors' own positions, so the read loop
        // below carries on from wherever this one stopped.
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) continue;
        if (n == 0) return true;
        if (errno == EINTR) continue;
        // These codes mean the call cannot serve this pair of files, so plain reads may still
        // work; any other error, such as a full disk, fails the copy.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
            return false;
        useRange = false;  // nothing was copied yet when the call is refused
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!WriteAll(out, buffer, size_t(n))) return false;
    }
}

// Copies from to a new file to; the destination must not exist.
bool CopyNew(const char* from, const char* to) {
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL makes an existing destination fail here, so the unlink after a failed copy can only
    // remove a file this call created.
    int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = CopyContents(in, out) && ::fsync(out) == 0;
    // close comes first in the expression so that it runs even when the copy has failed; its own
    // error also counts as failure.
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (!ok) ::unlink(to);
    return ok;
}

}  // namespace

bool UTF16ToUTF8Strict(const char16_t* text, std::string& out) {
    out.clear();
    if (text == nullptr) return false;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // At the end of the text p[1] is the terminator, which is no low surrogate, so a
            // trailing high one fails without reading further.
            char32_t low = p[1];
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0
            // 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        AppendUTF8(out, c);
    }
    return true;
}

bool MoveFile(const char16_t* source, const char16_t* destination) {
    std::string from, to;
    if (!ToPath(source, from) || !ToPath(destination, to)) return false;
    if (RenameNoReplace(from.c_str(), to.c_str()) == 0) return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // No RENAME_NOREPLACE here: a hard link refuses an existing destination as well.
        if (Link(from.c_str(), to.c_str()) == 0) {
            // If the old name cannot be removed, the new link is dropped, so a failed move does
            // not leave the file under both names.
            if (::unlink(from.c_str()) == 0) return true;
            ::unlink(to.c_str());
            return false;
        }
        err = errno;
    }
    // EXDEV may come from the rename or from the link; an existing destination ends here as a
    // plain failure.
    if (err != EXDEV) return false;
    struct stat st;
    if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!CopyNew(from.c_str(), to.c_str())) return false;
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

bool CopyFileNoReplace(const char16_t* source, const char16_t* destination) {
    std::string from, to;
    if (!ToPath(source, from) || !ToPath(destination, to)) return false;
    return CopyNew(from.c_str(), to.c_str());
}

bool DeleteFile(const char16_t* path) {
    std::string p;
    if (!ToPath(path, p)) return false;
    return ::unlink(p.c_str()) == 0;
}


}  // namespace os

