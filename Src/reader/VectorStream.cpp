#include "VectorStream.h"

namespace util {

vector_streambuf::vector_streambuf(const std::vector<uint8_t>& bytes)
    : begin_(const_cast<char*>(reinterpret_cast<const char*>(bytes.data()))),
      size_(static_cast<int64_t>(bytes.size())) {
    // The get area is the list's own storage; nothing is ever written through it.
    setg(begin_, begin_, begin_ + size_);
}

vector_streambuf::pos_type vector_streambuf::SeekTo(int64_t target) {
    if (size_ == 0 || target < 0 || target > size_) return pos_type(off_type(-1));
    setg(begin_, begin_ + target, begin_ + size_);
    return pos_type(off_type(target));
}

vector_streambuf::pos_type vector_streambuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    int64_t base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = size_;
    // Overflow of base + off cannot reach a valid target, so refuse it up front.
    if ((off > 0 && base > INT64_MAX - off) || (off < 0 && base < INT64_MIN - off))
        return pos_type(off_type(-1));
    return SeekTo(base + off);
}

vector_streambuf::pos_type vector_streambuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    return SeekTo(static_cast<int64_t>(off_type(pos)));
}

vector_istream::vector_istream(const std::vector<uint8_t>& bytes)
    : vector_istream_base(bytes), std::basic_istream<char>(&buffer_) {}

}  // namespace util
