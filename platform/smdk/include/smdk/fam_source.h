#pragma once
// Seekable file source for a Boost iostreams stream.

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/positioning.hpp>
#include <ios>
#include <memory>
#include <string>

namespace xdcam {

class fam_source {
 public:
  typedef char char_type;
  struct category : boost::iostreams::input_seekable,
                    boost::iostreams::device_tag,
                    boost::iostreams::closable_tag {};

  // The two integers are accepted for compatibility and ignored.
  // Throws smdk::Error("cannot open '<path>': <reason>").
  fam_source(const std::string& path, int, int);

  // -1 at the end of the file. Throws smdk::Error after close().
  std::streamsize read(char* s, std::streamsize n);
  std::streampos seek(boost::iostreams::stream_offset off, std::ios_base::seekdir way);
  void close();

 private:
  struct File;
  std::shared_ptr<File> file_;  // copies share the open file
};

}  // namespace xdcam
