#include "settings/app_config.hpp"

#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "batch/output_texts.hpp"
#include "batch/run_options.hpp"
#include "platform/atomic_file.hpp"
#include "platform/program_folders.hpp"
#include "platform/system/line_break.hpp"
#include "platform/utf8_path.hpp"
#include "text/whole_number.hpp"

namespace vitrell {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::string read_whole_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("settings file cannot be opened");
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error("settings file cannot be read");
    return bytes;
}

long long saturated(double value) {
    const double truncated = std::trunc(value);
    if (truncated >= 9.2233720368547758e18) return LLONG_MAX;
    if (truncated <= -9.2233720368547758e18) return LLONG_MIN;
    return static_cast<long long>(truncated);
}

// A whole number, a fraction truncated toward zero, a whole decimal number as text, or a
// boolean; anything else ends loading.
long long tolerance_from_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer: return value.get<long long>();
        case Json::value_t::number_unsigned: {
            const auto number = value.get<unsigned long long>();
            return number > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX
                                                                      : static_cast<long long>(number);
        }
        case Json::value_t::number_float: return saturated(value.get<double>());
        case Json::value_t::string: {
            // A whole decimal number, with a sign and blanks around it allowed.
            const std::optional<long long> number = text::read_decimal_integer(value.get_ref<const std::string&>());
            if (!number) throw std::invalid_argument("tolerance text is not a whole number");
            return *number;
        }
        case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
        default: throw std::invalid_argument("tolerance has an unusable type");
    }
}

// A text value is taken as it stands; any other type counts as absent and keeps the default,
// so a hand-edited file cannot hand the window something it cannot show.
void take_text(const Json& object, const char* key, std::string& field) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_string()) field = it->get<std::string>();
}

// A boolean is taken as it stands; any other type counts as absent and keeps the default.
void take_flag(const Json& object, const char* key, bool& field) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_boolean()) field = it->get<bool>();
}

// Only a word that names a value is taken; anything else keeps the default.
template <class Value>
void take_word(const Json& object, const char* key, Value& field, std::optional<Value> (*from_word)(std::string_view)) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return;
    if (const std::optional<Value> value = from_word(it->get_ref<const std::string&>())) field = *value;
}

// A text the parser reads sets the field; any other value, or a text it refuses, keeps the default.
template <class Value, class Parse>
void take_parsed(const Json& object, const char* key, std::optional<Value>& field, Parse parse) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return;
    try {
        field = parse(it->get_ref<const std::string&>());
    } catch (const std::runtime_error&) {
        // keeps the default
    }
}

void take_quality(const Json& object, std::optional<int>& field) {
    const auto it = object.find("quality");
    if (it == object.end() || !it->is_number_integer()) return;
    const long long quality = it->get<long long>();
    if (quality >= MIN_QUALITY && quality <= MAX_QUALITY) field = static_cast<int>(quality);
}

void take_output(const Json& object, AppConfig& config) {
    OutputLayout& layout = config.layout;
    take_parsed(object, "background", layout.background, batch::parse_hex_color);
    take_parsed(object, "trim", layout.trim, batch::parse_margin);
    take_parsed(object, "canvas", layout.canvas, batch::parse_canvas_size);
    take_flag(object, "enlarge_to_canvas", layout.enlarge_to_canvas);
    take_quality(object, config.quality);
    take_word(object, "compression", config.compression, batch::compression_from_word);
    take_flag(object, "keep_folders", config.keep_folders);
}

void put_output(const AppConfig& config, Json& object) {
    const OutputLayout& layout = config.layout;
    if (layout.background) object["background"] = batch::hex_color_text(*layout.background);
    if (layout.trim) object["trim"] = batch::margin_text(*layout.trim);
    if (layout.canvas) object["canvas"] = batch::canvas_size_text(*layout.canvas);
    if (layout.enlarge_to_canvas) object["enlarge_to_canvas"] = true;
    if (config.quality) object["quality"] = *config.quality;
    if (config.compression != DEFAULT_COMPRESSION) object["compression"] = batch::compression_word(config.compression);
    if (config.keep_folders) object["keep_folders"] = true;
}

std::string serialised(const AppConfig& config) {
    Json object;
    object["window_geometry"] = config.window_geometry;
    object["mode"] = config.mode;
    object["threshold"] = config.tolerance;
    object["output_format"] = config.output_format;
    object["custom_color"] = config.custom_color;
    const MatteRefinements defaults{};
    const MatteRefinements& refinements = config.refinements;
    if (refinements.edges != defaults.edges) object["edges"] = batch::edge_mode_word(refinements.edges);
    if (refinements.clear_holes != defaults.clear_holes) object["clear_holes"] = refinements.clear_holes;
    if (refinements.uneven_background != defaults.uneven_background) {
        object["uneven_background"] = refinements.uneven_background;
    }
    // The user's own pick with nothing on reads back as off, like a file written before the key.
    const bool implied = config.refine == batch::refine_choice_of(refinements) ||
                         (config.refine == batch::RefineChoice::custom && !refinements.any());
    if (!implied) object["refine"] = batch::refine_choice_word(config.refine);
    put_output(config, object);
    if (!config.last_input_dir.empty()) object["last_input_dir"] = config.last_input_dir;
    if (!config.last_output_dir.empty()) object["last_output_dir"] = config.last_output_dir;
    // JSON strings carry their line breaks escaped, so every raw one here is structural.
    const std::string_view line_break = platform::text_file_line_break();
    std::string text;
    for (const char c : object.dump(2, ' ', false)) {
        if (c == '\n') {
            text += line_break;
        } else {
            text.push_back(c);
        }
    }
    return text;
}

}  // namespace

fs::path AppConfig::config_path() {
    return program_resource_dir(current_program_folders()) / path_from_utf8(CONFIG_NAME);
}

void AppConfig::load_from(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(file, error)) return;
    try {
        const std::string bytes = read_whole_file(file);
        // The parser would pass over a byte-order mark; the file's format has none.
        if (bytes.starts_with(UTF8_BYTE_ORDER_MARK)) return;
        const Json object = Json::parse(bytes);  // refuses text that is not valid UTF-8
        if (!object.is_object()) return;
        take_text(object, "window_geometry", window_geometry);
        take_text(object, "mode", mode);
        if (const auto it = object.find("threshold"); it != object.end()) {
            tolerance = tolerance_from_json(*it);
        }
        take_text(object, "output_format", output_format);
        take_text(object, "custom_color", custom_color);
        take_word(object, "edges", refinements.edges, batch::edge_mode_from_word);
        take_flag(object, "clear_holes", refinements.clear_holes);
        take_flag(object, "uneven_background", refinements.uneven_background);
        refine = batch::refine_choice_of(refinements);
        take_word(object, "refine", refine, batch::refine_choice_from_word);
        take_output(object, *this);
        take_text(object, "last_input_dir", last_input_dir);
        take_text(object, "last_output_dir", last_output_dir);
    } catch (...) {
        // The first failure ends loading; what was taken before it stays.
    }
}

void AppConfig::save_to(const fs::path& file) const {
    try {
        const std::string text = serialised(*this);
        write_file_atomically(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    } catch (...) {
        // Saving never reports.
    }
}

}  // namespace vitrell
