// Read-only input stream over a byte list, without copying the bytes.
#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>
#include <vector>

namespace util {

class vector_streambuf : public std::basic_streambuf<char> {
public:
    explicit vector_streambuf(const std::vector<uint8_t>& bytes);

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    pos_type SeekTo(int64_t target);
    char* begin_;
    int64_t size_;
};

// Holds the stream buffer so that it is built before the istream base.
class vector_istream_base {
protected:
    explicit vector_istream_base(const std::vector<uint8_t>& bytes) : buffer_(bytes) {}
    vector_streambuf buffer_;
};

class vector_istream : private vector_istream_base, public std::basic_istream<char> {
public:
    explicit vector_istream(const std::vector<uint8_t>& bytes);
};

}  // namespace util
