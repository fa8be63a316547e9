#include "linkbridge/sim/eeprom_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim::eeprom_file {

namespace {

// Closes on every way out.
struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    // Closes now and reports whether the close succeeded (it can report a
    // late write error).
    bool close()
    {
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

bool writeAll(int fd, const uint8_t *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // EFBIG, ENOSPC, EIO ...
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

Load read(const std::string &path, uint8_t *bytes, std::size_t size)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? Load::Missing : Load::Unusable;
    if (!S_ISREG(info.st_mode))
        return Load::Unusable;
    // Non-blocking, and checked again once open: something swapped in after
    // the first look must not block the open either.
    Fd in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Load::Unusable;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(in.fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Load::Unusable;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return Load::Read;
}

bool replace(const std::string &path, const uint8_t *bytes, std::size_t size)
{
    std::string temporary = path + ".XXXXXX";
    Fd out(::mkstemp(temporary.data()));
    if (out.fd < 0)
        return false;
    // The new file keeps the old one's permissions (mkstemp makes it 0600).
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    const bool written = ::fchmod(out.fd, mode) == 0 && writeAll(out.fd, bytes, size) && ::fsync(out.fd) == 0;
    if (!out.close() || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    Fd folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0)
        ::fsync(folder.fd);
    return true;
}

} // namespace sim::eeprom_file
