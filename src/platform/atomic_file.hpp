#pragma once
// Replacing a file whole or not at all: the new content goes to a hidden temporary file beside the
// destination and is renamed over it only once it is complete and on disk. A failed write leaves the
// earlier file untouched; a killed process leaves at most a hidden ".<name>.<token>.tmp" behind (on
// Windows hidden by its attribute as well), never a partial file under the final name.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace vitrell {

// The new content of `destination`, written in pieces as it is made, so that it need not be held
// whole first. Each step throws "<destination>: <the file system's message>" when it fails, never
// naming the temporary; the temporary is removed unless commit() renamed it over the destination.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path destination);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::span<const uint8_t> bytes);
    // Puts the content on disk and renames it over the destination.
    void commit();

private:
    class Temporary;
    std::filesystem::path destination_;
    std::unique_ptr<Temporary> temporary_;
};

// The same for content that is at hand whole.
void write_file_atomically(const std::filesystem::path& destination, std::span<const uint8_t> bytes);

// Whether `name` has the form of this program's temporaries: ".<name>.<token>.tmp".
[[nodiscard]] bool is_temporary_name(const std::filesystem::path& name);

// Removes the temporaries directly in `folder` that writers which have ended left behind (a killed
// or crashed process): plain files of that form only, never one a writer still has open, in this
// process or another (another run writing into the same folder). Whatever cannot be read or
// removed is left; the number removed.
size_t remove_abandoned_temporaries(const std::filesystem::path& folder);

}  // namespace vitrell
