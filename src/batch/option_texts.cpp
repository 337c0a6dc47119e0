/*
 * Translates option values to labels and words and back by searching small constant tables. Three
 * templates do the work for the tables, and the public functions only pick which table to use;
 * output formats go through the format table instead. Labels and words are separate sets, so a
 * word is not accepted where a label is expected. Unknown text gives an empty optional, or is kept
 * as it stands where a list field needs a choice.
 */
#include "batch/option_texts.hpp"

#include "engine/codecs/format_table.hpp"

namespace vitrell::batch {

namespace {

// A new mode needs a row here as well as in MODE_LABELS, or mode_word() returns an empty text for
// it and no word selects it.
constexpr std::array<OptionText<Mode>, 5> MODE_WORDS = {{
    {Mode::automatic, "auto"},
    {Mode::keep_alpha, "keep"},
    {Mode::remove_white, "white"},
    {Mode::remove_black, "black"},
    {Mode::remove_custom_color, "color"},
}};

constexpr std::array<OptionText<EdgeMode>, 2> EDGE_MODE_WORDS = {{
    {EdgeMode::hard, "hard"},
    {EdgeMode::soft, "soft"},
}};

constexpr std::array<OptionText<RefineChoice>, 3> REFINE_CHOICE_WORDS = {{
    {RefineChoice::off, "off"},
    {RefineChoice::automatic, "auto"},
    {RefineChoice::custom, "custom"},
}};

constexpr std::array<OptionText<Compression>, 2> COMPRESSION_WORDS = {{
    {Compression::smallest, "smallest"},
    {Compression::fast, "fast"},
}};

// Keeps the table's row order, which the lists shown to the user rely on. The views point at
// string literals, so they stay valid after the vector is gone.
template <class Value, size_t N>
std::vector<std::string_view> texts_of(const std::array<OptionText<Value>, N>& table) {
    std::vector<std::string_view> texts;
    for (const OptionText<Value>& row : table) texts.push_back(row.text);
    return texts;
}

// A value without a row gives an empty view, not an error.
template <class Value, size_t N>
std::string_view text_of(const std::array<OptionText<Value>, N>& table, Value value) {
    for (const OptionText<Value>& row : table) {
        if (row.value == value) return row.text;
    }
    return {};
}

// The comparison is exact, so letter case and surrounding spaces count: "auto" finds
// Mode::automatic in MODE_WORDS, while "Auto" finds nothing.
template <class Value, size_t N>
std::optional<Value> value_of(const std::array<OptionText<Value>, N>& table, std::string_view text) {
    for (const OptionText<Value>& row : table) {
        if (row.text == text) return row.value;
    }
    return std::nullopt;
}

// The value a field's text names, or the text itself when it names none.
template <class Value>
ListChoice<Value> choice_of(std::optional<Value> value, std::string_view text) {
    // The text is copied into an owning string, so the choice does not depend on how long the
    // caller's buffer lives.
    if (value) return *value;
    return std::string(text);
}

}  // namespace

std::vector<std::string_view> mode_labels() { return texts_of(MODE_LABELS); }
std::string_view mode_label(Mode mode) { return text_of(MODE_LABELS, mode); }
std::optional<Mode> mode_from_label(std::string_view label) { return value_of(MODE_LABELS, label); }
std::string_view mode_word(Mode mode) { return text_of(MODE_WORDS, mode); }
std::optional<Mode> mode_from_word(std::string_view word) { return value_of(MODE_WORDS, word); }
// The label is passed twice, once to be looked up and once as the fallback: "去白底" gives
// Mode::remove_white, while "白底" comes back as that same string.
ListChoice<Mode> mode_choice(std::string_view label) { return choice_of(mode_from_label(label), label); }

std::vector<std::string_view> output_format_names() {
    std::vector<std::string_view> names;
    for (const OutputFormat format : output_formats()) names.push_back(output_format_name(format));
    return names;
}

std::string_view output_format_name(OutputFormat format) { return format_row(format).name; }

std::optional<OutputFormat> output_format_from_name(std::string_view name) {
    // Only formats that output_formats() lists are compared, so a name from any other row of the
    // format table is not found.
    for (const OutputFormat format : output_formats()) {
        if (output_format_name(format) == name) return format;
    }
    return std::nullopt;
}

ListChoice<OutputFormat> output_format_choice(std::string_view name) {
    return choice_of(output_format_from_name(name), name);
}

std::vector<std::string_view> edge_mode_labels() { return texts_of(EDGE_MODE_LABELS); }
std::string_view edge_mode_label(EdgeMode edges) { return text_of(EDGE_MODE_LABELS, edges); }
std::optional<EdgeMode> edge_mode_from_label(std::string_view label) { return value_of(EDGE_MODE_LABELS, label); }
ListChoice<EdgeMode> edge_mode_choice(std::string_view label) { return choice_of(edge_mode_from_label(label), label); }

std::string_view edge_mode_word(EdgeMode edges) { return text_of(EDGE_MODE_WORDS, edges); }
std::optional<EdgeMode> edge_mode_from_word(std::string_view word) { return value_of(EDGE_MODE_WORDS, word); }

std::vector<std::string_view> compression_labels() { return texts_of(COMPRESSION_LABELS); }
std::string_view compression_label(Compression compression) { return text_of(COMPRESSION_LABELS, compression); }
ListChoice<Compression> compression_choice(std::string_view label) {
    // Searches the label table directly, since compressions have no public lookup from a label
    // alone.
    return choice_of(value_of(COMPRESSION_LABELS, label), label);
}
std::string_view compression_word(Compression compression) { return text_of(COMPRESSION_WORDS, compression); }
std::optional<Compression> compression_from_word(std::string_view word) { return value_of(COMPRESSION_WORDS, word); }

std::vector<std::string_view> background_labels() { return texts_of(BACKGROUND_LABELS); }
std::string_view background_label(BackgroundChoice choice) { return text_of(BACKGROUND_LABELS, choice); }
ListChoice<BackgroundChoice> background_choice(std::string_view label) {
    return choice_of(value_of(BACKGROUND_LABELS, label), label);
}

// Writes each channel as two digits, high half first, so that small values keep their leading
// zero. Red 255, green 128 and blue 10 give "#FF800A": 128 splits into 8 and 0, and 10 into 0 and
// A.
std::string hex_color_text(Rgb color) {
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    std::string text = "#";
    for (const uint8_t channel : {color.r, color.g, color.b}) {
        text.push_back(DIGITS[channel >> 4]);
        text.push_back(DIGITS[channel & 0x0F]);
    }
    return text;
}

std::vector<std::string_view> refine_choice_labels() { return texts_of(REFINE_CHOICE_LABELS); }
std::string_view refine_choice_label(RefineChoice choice) { return text_of(REFINE_CHOICE_LABELS, choice); }
std::optional<RefineChoice> refine_choice_from_label(std::string_view label) {
    return value_of(REFINE_CHOICE_LABELS, label);
}
ListChoice<RefineChoice> refine_choice_choice(std::string_view label) {
    return choice_of(refine_choice_from_label(label), label);
}
std::string_view refine_choice_word(RefineChoice choice) { return text_of(REFINE_CHOICE_WORDS, choice); }
std::optional<RefineChoice> refine_choice_from_word(std::string_view word) { return value_of(REFINE_CHOICE_WORDS, word); }

RefineChoice refine_choice_of(const MatteRefinements& refinements) {
    // The automatic flag is tested first, so it wins over any refinement that is also set.
    if (refinements.automatic) return RefineChoice::automatic;
    return refinements.any() ? RefineChoice::custom : RefineChoice::off;
}

// Lists the refinements in a fixed order, whatever order they were switched on in. The automatic
// flag is not looked at, so a value with only that flag set reads "无".
std::string refinement_summary(const MatteRefinements& refinements) {
    std::string summary;
    const auto add = [&summary](std::string_view part) {
        // The separator goes in only before a part that follows another, so a single refinement
        // stands alone.
        if (!summary.empty()) summary.append("、");
        summary.append(part);
    };
    // Hard edges add nothing, because only soft ones count as a refinement here.
    if (refinements.edges == EdgeMode::soft) add("柔和边缘");
    if (refinements.clear_holes) add("清除封闭区域");
    if (refinements.uneven_background) add("背景不均匀");
    return summary.empty() ? "无" : summary;
}

}  // namespace vitrell::batch
