#include "platform/atomic_file.hpp"

#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/random_token.hpp"
#include "platform/system/file_names.hpp"
#include "platform/system/new_file.hpp"
#include "platform/system_failure.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

// Room for the dot before the name and the token after it within one path component's limit.
constexpr size_t TEMPORARY_NAME_ROOM = 55;
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

fs::path temporary_sibling(const fs::path& destination, const std::string& token) {
    fs::path::string_type name = fs::path(".").native();
    name += platform::cut_at_character(destination.filename().native(),
                                       platform::MAX_NAME_UNITS - TEMPORARY_NAME_ROOM);
    name += fs::path(std::string(".").append(token).append(TEMPORARY_SUFFIX)).native();
    return destination.parent_path() / fs::path(std::move(name));
}

}  // namespace

// A temporary file that this process created and holds open, removed unless it was renamed over its
// destination.
class AtomicFileWriter::Temporary {
public:
    Temporary(fs::path path, std::unique_ptr<platform::NewFile> file)
        : path_(std::move(path)), file_(std::move(file)) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        file_.reset();  // closed before it is removed, which Windows requires
        if (!committed_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }

    platform::NewFile& file() { return *file_; }

    // Throws with the destination's name: the user knows the file being written, not its hidden
    // stand-in.
    void commit(const fs::path& destination) {
        if (const std::error_code error = file_->finish()) throw system_failure(destination, error);
        file_.reset();  // a file is renamed closed
        if (const std::error_code error = platform::replace_by_rename(path_, destination)) {
            throw system_failure(destination, error);
        }
        committed_ = true;
    }

private:
    fs::path path_;
    std::unique_ptr<platform::NewFile> file_;
    bool committed_ = false;
};

AtomicFileWriter::AtomicFileWriter(fs::path destination) : destination_(std::move(destination)) {
    platform::FreshFile fresh = platform::create_fresh_file(
        [this](const std::string& token) { return temporary_sibling(destination_, token); });
    if (!fresh.file) throw system_failure(destination_, fresh.error);
    temporary_ = std::make_unique<Temporary>(std::move(fresh.path), std::move(fresh.file));
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::span<const uint8_t> bytes) {
    if (const std::error_code error = temporary_->file().write(bytes)) throw system_failure(destination_, error);
}

void AtomicFileWriter::commit() { temporary_->commit(destination_); }

void write_file_atomically(const fs::path& destination, std::span<const uint8_t> bytes) {
    AtomicFileWriter file(destination);
    file.write(bytes);
    file.commit();
}

bool is_temporary_name(const fs::path& name) {
    const std::string text = platform::utf8_from_native(name.native());
    // The dot, at least one character of the destination's name, a dot, the token, the suffix.
    constexpr size_t SHORTEST = 3 + RANDOM_TOKEN_LENGTH + TEMPORARY_SUFFIX.size();
    if (text.size() < SHORTEST || text.front() != '.' || !text.ends_with(TEMPORARY_SUFFIX)) return false;
    const std::string_view stem = std::string_view(text).substr(0, text.size() - TEMPORARY_SUFFIX.size());
    return stem[stem.size() - RANDOM_TOKEN_LENGTH - 1] == '.' &&
           is_random_token(stem.substr(stem.size() - RANDOM_TOKEN_LENGTH));
}

size_t remove_abandoned_temporaries(const fs::path& folder) {
    // Listed first and removed after, so that the listing never runs over entries removed under it.
    std::vector<fs::path> candidates;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code status_error;
        const fs::file_status status = entry->symlink_status(status_error);
        if (!status_error && fs::is_regular_file(status) && is_temporary_name(entry->path().filename())) {
            candidates.push_back(entry->path());
        }
    }
    size_t removed = 0;
    for (const fs::path& candidate : candidates) {
        if (platform::remove_if_abandoned(candidate)) ++removed;
    }
    return removed;
}

}  // namespace vitrell
