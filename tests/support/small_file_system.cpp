/*
 * Mounts a size-limited tmpfs over a temporary folder and can fill it until no byte fits. On
 * Windows mount returns nullptr with a reason, so the other methods have nothing to do there.
 * Elsewhere an object obtained from mount unmounts in its destructor.
 */
#include "support/small_file_system.hpp"

#ifdef _WIN32

namespace vitrell::testing {

std::unique_ptr<SmallFileSystem> SmallFileSystem::mount(uint64_t, std::string& why_not) {
    why_not = "Windows has no small file system that a test can mount without administrator rights";
    return nullptr;
}

SmallFileSystem::~SmallFileSystem() = default;

void SmallFileSystem::fill_up() const {}

}  // namespace vitrell::testing

#else

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vitrell::testing {

std::unique_ptr<SmallFileSystem> SmallFileSystem::mount(uint64_t bytes, std::string& why_not) {
    if (geteuid() != 0) {
        why_not = "mounting a small tmpfs needs root";
        return nullptr;
    }
    // Plain `new`, as make_unique cannot reach the private constructor. If the mount fails, the
    // destructor's unmount finds no mount there and changes nothing.
    std::unique_ptr<SmallFileSystem> mounted(new SmallFileSystem());
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", mounted->path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_not = std::string("this system refuses to mount a tmpfs: ") + std::strerror(errno);
        return nullptr;
    }
    return mounted;
}

SmallFileSystem::~SmallFileSystem() {
    // Detach even if something still holds a file open; the folder itself goes with folder_.
    ::umount2(path().c_str(), MNT_DETACH);
}

void SmallFileSystem::fill_up() const {
    const std::filesystem::path filler = path() / "filler";
    const int handle = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (handle < 0) throw std::runtime_error("cannot create the filler file");
    const std::vector<char> block(4096, 'f');
    // Whole blocks first, then single bytes for what a partial block can still take.
    for (size_t size : {block.size(), size_t{1}}) {
        // A short write ends the loop just as an error does; the single-byte round then ends with
        // a real error, so errno belongs to it.
        while (::write(handle, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(handle);
    if (error != ENOSPC) throw std::runtime_error(std::string("filling up stopped early: ") + std::strerror(error));
}

}  // namespace vitrell::testing

#endif
