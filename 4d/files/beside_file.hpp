// A file made beside its target and renamed over it once complete, as pictures are
// (display/png_file.cpp): until commit() the file beside the target is removed on every
// way out, exceptions and interruptions (display/interrupt.hpp) included, so no partial
// file is ever left under either name. The exports open it by name (OpenVDB writes to a
// path) or write to its stream.
#pragma once

#include <cstdio>
#include <string>

#include "display/target.hpp"

namespace fourd {

class beside_file {
public:
    // Makes the file; failed() says whether that worked, reason() why not.
    explicit beside_file(const png_target& target);
    ~beside_file();
    beside_file(const beside_file&) = delete;
    beside_file& operator=(const beside_file&) = delete;

    bool failed() const { return !reason_.empty(); }
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return temp_; }
    // A buffered stream on the file, opened at the first call.
    std::FILE* stream();

    // Flushes the stream, puts the file on the disk and renames it over the target; returns
    // why that failed, or nothing. The file is gone after a failure.
    std::string commit();

private:
    void remove();

    png_target target_;
    std::string temp_;
    std::string reason_;
    int fd_ = -1;
    int place_ = -1;
    std::FILE* stream_ = nullptr;
};

}  // namespace fourd
