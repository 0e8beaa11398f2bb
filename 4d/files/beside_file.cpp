#include "files/beside_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "display/interrupt.hpp"

namespace fourd {

beside_file::beside_file(const png_target& target)
    : target_(target), temp_(target.folder + "/." + target.name + ".XXXXXX") {
    const temp_file made = make_temp_file(temp_);
    if (made.fd < 0) {
        reason_ = file_error_text(errno);
        return;
    }
    fd_ = made.fd;
    place_ = made.place;
    fchmod(fd_, static_cast<mode_t>(file_mode_for(target_)));  // mkstemp: the owner only
}

beside_file::~beside_file() { remove(); }

std::FILE* beside_file::stream() {
    if (!stream_ && fd_ >= 0) {
        stream_ = fdopen(dup(fd_), "wb");
        if (stream_) std::setvbuf(stream_, nullptr, _IOFBF, 1 << 20);
    }
    return stream_;
}

std::string beside_file::commit() {
    std::string reason = reason_;
    if (stream_) {
        if ((std::fflush(stream_) != 0 || std::ferror(stream_)) && reason.empty())
            reason = file_error_text(errno ? errno : EIO);
        if (std::fclose(stream_) != 0 && reason.empty()) reason = file_error_text(errno);
        stream_ = nullptr;
    }
    if (reason.empty() && fsync(fd_) != 0) reason = file_error_text(errno);
    if (reason.empty() && std::rename(temp_.c_str(), target_.path.c_str()) != 0)
        reason = file_error_text(errno);
    if (!reason.empty()) {
        remove();
        return reason;
    }
    close(fd_);
    fd_ = -1;
    release_temp_file(place_);  // after the rename: there is no moment it would be kept
    place_ = -1;
    return {};
}

void beside_file::remove() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (place_ < 0) return;
    unlink(temp_.c_str());
    release_temp_file(place_);  // only now: an interruption in between still removes it
    place_ = -1;
}

}  // namespace fourd
