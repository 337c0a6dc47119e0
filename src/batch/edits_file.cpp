/*
 * Turns files' own settings into JSON text and back. Reading goes from bytes to a parsed document,
 * then through the version check to one EntryReader per entry; content that cannot be used is
 * thrown as Refusal, which read_edits_file turns into an EditsFileError with the file's name in
 * front. Writing runs the other way and reports by exception. Both directions take names relative
 * to the edits file's resolved folder, and entry_edits and entry_json must agree on the keys,
 * since a key that only the writer knew would be passed over on reading.
 */
#include "batch/edits_file.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "batch/option_texts.hpp"
#include "batch/run_options.hpp"
#include "batch/source_file.hpp"
#include "platform/atomic_file.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

// What is wrong with the file's content; the caller names the file.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string in_quotes(std::string_view text) { return "“" + std::string(text) + "”"; }

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Refusal("无法打开");
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The stream iterators stop at a read error just as at the file's end; this check tells a
    // cut-off read from a complete one.
    if (in.bad()) throw Refusal("无法读取");
    return bytes;
}

// Reads one entry's settings; `name` is its key, for the messages.
class EntryReader {
public:
    EntryReader(const Json& entry, std::string_view name) : entry_(entry), name_(name) {}

    // A value that is no string and a word that from_text does not know both leave `field` empty
    // and end in the same refusal. This relies on `field` arriving unset.
    template <class Value, class FromText>
    void word(const char* key, std::optional<Value>& field, FromText from_text, std::string_view choices) {
        const Json* value = find(key);
        if (!value) return;
        if (value->is_string()) field = from_text(value->get_ref<const std::string&>());
        if (!field) refuse(key, "应为 " + std::string(choices) + " 之一");
    }

    void flag(const char* key, std::optional<bool>& field) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_boolean()) refuse(key, "应为 true 或 false");
        field = value->get<bool>();
    }

    void tolerance(std::optional<Tolerance>& field) {
        const Json* value = find("threshold");
        if (!value) return;
        // The type is tested first because get on a string or an array throws the library's own
        // error, which read_edits_file does not catch. The range is tested before the cast, where
        // 256 would wrap to 0. A number written as 30.0 is no integer and is refused.
        if (!value->is_number_integer() || value->get<int64_t>() < 0 || value->get<int64_t>() > 255) {
            refuse("threshold", "应为 0 到 255 的整数");
        }
        field = Tolerance(static_cast<uint8_t>(value->get<int64_t>()));
    }

    void color(std::optional<Rgb>& field) {
        const Json* value = find("color");
        if (!value) return;
        // Kept outside the try: a Refusal is a runtime_error too, so the catch below would wrap
        // its message a second time.
        if (!value->is_string()) refuse("color", "应为 #RRGGBB 形式的颜色");
        try {
            field = parse_hex_color(value->get_ref<const std::string&>());
        } catch (const std::runtime_error& error) {
            refuse("color", error.what());
        }
    }

    void points(const char* key, std::vector<ImagePoint>& field) {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_array()) refuse(key, "应为由 [x, y] 组成的数组");
        // Bounds a coordinate by what uint32_t holds, not by the image, whose size is not known
        // here.
        const auto coordinate = [&](const Json& number) {
            if (!number.is_number_integer() || number.get<int64_t>() < 0 ||
                number.get<int64_t>() > std::numeric_limits<uint32_t>::max()) {
                refuse(key, "中的坐标应为不小于 0 的整数");
            }
            return static_cast<uint32_t>(number.get<int64_t>());
        };
        for (const Json& point : *value) {
            if (!point.is_array() || point.size() != 2) refuse(key, "中的每个点应为 [x, y]");
            field.push_back({coordinate(point[0]), coordinate(point[1])});
        }
    }

private:
    // A key set to null counts as absent, so the setting follows the run's options.
    const Json* find(const char* key) const {
        const auto it = entry_.find(key);
        return it == entry_.end() || it->is_null() ? nullptr : &*it;
    }

    [[noreturn]] void refuse(std::string_view key, std::string_view what) const {
        throw Refusal(in_quotes(name_) + " 的 " + std::string(key) + " " + std::string(what));
    }

    // Both refer to the caller's data, so a reader must not outlive the entry and its name.
    const Json& entry_;
    std::string_view name_;
};

FileEdits entry_edits(const Json& entry, std::string_view name) {
    // Without this check a bare number or string would pass as an entry with no settings, as find
    // on anything but an object finds nothing.
    if (!entry.is_object()) throw Refusal(in_quotes(name) + " 的设置应为对象");
    FileEdits edits;
    EntryReader read(entry, name);
    read.word("mode", edits.mode, mode_from_word, "auto、keep、white、black、color");
    read.tolerance(edits.tolerance);
    read.color(edits.color);
    read.word("edges", edits.edges, edge_mode_from_word, "hard、soft");
    read.flag("holes", edits.holes);
    read.flag("uneven", edits.uneven);
    read.points("remove_points", edits.marks.remove);
    read.points("keep_points", edits.marks.keep);
    return edits;
}

FileEditsMap edits_of(const Json& document, const fs::path& folder) {
    const auto version = document.is_object() ? document.find("version") : document.end();
    if (!document.is_object() || version == document.end() || !document.contains("files")) {
        throw Refusal("不是 Vitrell 的编辑文件（缺少 version 或 files）");
    }
    // Checked before the type of `files`, so a file of another version is reported as such and not
    // as malformed.
    if (!version->is_number_integer() || version->get<int64_t>() != EDITS_FILE_VERSION) {
        throw Refusal("版本 " + version->dump() + " 不受支持，此程序只读版本 " + std::to_string(EDITS_FILE_VERSION));
    }
    const Json& files = document.at("files");
    if (!files.is_object()) throw Refusal("files 应为对象");
    FileEditsMap edits;
    for (const auto& [name, entry] : files.items()) {
        const fs::path named = path_from_utf8(name);
        // Relative names count from the edits file's folder, not the working directory, so the
        // file means the same wherever the program is started.
        const fs::path source = resolved_path(named.is_absolute() ? named : folder / named);
        if (!edits.emplace(source, entry_edits(entry, name)).second) {
            throw Refusal(in_quotes(name) + " 与另一条目指向同一个文件");
        }
    }
    return edits;
}

// Relative, with '/' between its parts, where the source lies below the folder; absolute otherwise.
std::string entry_name(const fs::path& source, const fs::path& folder) {
    const fs::path absolute = resolved_path(source);
    const fs::path relative = absolute.lexically_relative(folder);
    // An empty result means there is no relative path, as between two drives, and must be tested
    // before begin() is read. For the folder /pics/out, /pics/a.png gives ../a.png and is stored
    // absolute. Whole components are compared, so a file named ..a.png stays relative.
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return path_to_utf8(absolute);
    return path_to_utf8(relative.generic_string<fs::path::value_type>());
}

Json points_json(const std::vector<ImagePoint>& points) {
    Json list = Json::array();
    for (const ImagePoint point : points) list.push_back({point.x, point.y});
    return list;
}

// The tests ask whether a setting is set, not what it holds: a `holes` of false is written too,
// because it still makes the refinements the user's own pick.
Json entry_json(const FileEdits& edits) {
    Json entry = Json::object();
    if (edits.mode) entry["mode"] = mode_word(*edits.mode);
    if (edits.tolerance) entry["threshold"] = edits.tolerance->level();
    if (edits.color) entry["color"] = hex_color_text(*edits.color);
    if (edits.edges) entry["edges"] = edge_mode_word(*edits.edges);
    if (edits.holes) entry["holes"] = *edits.holes;
    if (edits.uneven) entry["uneven"] = *edits.uneven;
    if (!edits.marks.remove.empty()) entry["remove_points"] = points_json(edits.marks.remove);
    if (!edits.marks.keep.empty()) entry["keep_points"] = points_json(edits.marks.keep);
    return entry;
}

}  // namespace

std::variant<FileEditsMap, EditsFileError> read_edits_file(const fs::path& file) {
    const std::string prefix = "编辑文件 " + path_to_utf8(file) + " 无法使用：";
    try {
        const std::string bytes = read_bytes(file);
        Json document;
        try {
            document = Json::parse(bytes);  // refuses text that is not valid UTF-8
        } catch (const Json::parse_error& error) {
            throw Refusal("不是有效的 JSON（第 " + std::to_string(error.byte) + " 个字节附近）");
        }
        return edits_of(document, resolved_path(file).parent_path());
    } catch (const Refusal& refusal) {
        return EditsFileError{prefix + refusal.what()};
    }
}

void write_edits_file(const fs::path& file, const FileEditsMap& edits) {
    const fs::path folder = resolved_path(file).parent_path();
    // Starts as an object, not null, so that a map without settings writes an empty `files` that
    // edits_of accepts.
    Json files = Json::object();
    for (const auto& [source, file_edits] : edits) {
        if (!file_edits.empty()) files[entry_name(source, folder)] = entry_json(file_edits);
    }
    const Json document = {{"version", EDITS_FILE_VERSION}, {"files", std::move(files)}};
    std::string text;
    try {
        // The text is complete before the file is touched; dump throws type_error on a name that
        // is not valid UTF-8, and the old file then stays as it was.
        text = document.dump(2) + "\n";
    } catch (const Json::type_error&) {
        throw std::runtime_error("无法写入编辑文件 " + path_to_utf8(file) + "：有文件名不是有效的 UTF-8");
    }
    try {
        write_file_atomically(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    } catch (const std::exception& error) {
        throw std::runtime_error("无法写入编辑文件：" + std::string(error.what()));
    }
}

}  // namespace vitrell::batch
