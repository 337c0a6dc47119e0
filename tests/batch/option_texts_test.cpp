/*
 * Pins the texts that stand for modes, output formats and edge modes, and the lookups in both
 * directions. An option's text must lead back to that option, while a near miss must give nullopt.
 * The list-choice functions match just as strictly but keep a text that names nothing. Colours
 * have a one-way conversion to hex text.
 */
#include "batch/option_texts.hpp"

#include <gtest/gtest.h>

#include "engine/codecs/format_table.hpp"

namespace vitrell::batch {
namespace {

TEST(ModeLabels, AreTheWindowsTextsInTheOrderOfItsList) {
    EXPECT_EQ(mode_labels(), (std::vector<std::string_view>{"自动（优先保留原透明）", "仅保留原透明", "去白底", "去黑底",
                                                            "去指定颜色底"}));
    // Entry i of the label table must belong to mode i, so that an index means the same option in
    // both lists.
    for (size_t i = 0; i < ALL_MODES.size(); ++i) EXPECT_EQ(MODE_LABELS[i].value, ALL_MODES[i]);
}

TEST(ModeLabels, MapBothWaysAndOnlyExactly) {
    for (const Mode mode : ALL_MODES) EXPECT_EQ(mode_from_label(mode_label(mode)), mode);
    // The first text differs from a real label only by its ASCII parentheses. Nothing is trimmed
    // either, so a stray space or newline fails.
    for (const char* near_miss : {"自动(优先保留原透明)", " 去白底", "去白底 ", "", "auto", "去黑底\n"}) {
        EXPECT_EQ(mode_from_label(near_miss), std::nullopt) << near_miss;
    }
}

TEST(OutputFormatNames, MapBothWaysAndOnlyExactly) {
    EXPECT_EQ(output_format_names(), (std::vector<std::string_view>{"PNG", "TIFF", "WebP", "JPEG"}));
    for (const OutputFormat format : output_formats()) {
        EXPECT_EQ(output_format_from_name(output_format_name(format)), format);
    }
    // Only the exact names count; BMP, which the program only reads, is no output format.
    for (const char* other : {"png", "Tiff", "TIF", "PNG ", "", "jpeg", "BMP", "webp"}) {
        EXPECT_EQ(output_format_from_name(other), std::nullopt) << other;
    }
}

TEST(EdgeModeTexts, LabelsAndWordsMapBothWaysInTheOrderOfTheList) {
    const struct {
        EdgeMode edges;
        std::string_view label;
        std::string_view word;
    } rows[] = {
        {EdgeMode::hard, "硬边", "hard"},
        {EdgeMode::soft, "柔和（去色边）", "soft"},
    };
    // Ends the test on a mismatch, because the loop indexes ALL_EDGE_MODES by row number and could
    // read past its end.
    ASSERT_EQ(std::size(rows), ALL_EDGE_MODES.size());
    std::vector<std::string_view> labels;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(ALL_EDGE_MODES[i], row.edges);
        EXPECT_EQ(EDGE_MODE_LABELS[i].value, row.edges);
        EXPECT_EQ(edge_mode_label(row.edges), row.label);
        EXPECT_EQ(edge_mode_from_label(row.label), row.edges) << row.label;
        EXPECT_EQ(edge_mode_word(row.edges), row.word);
        EXPECT_EQ(edge_mode_from_word(row.word), row.edges) << row.word;
        labels.push_back(row.label);
    }
    EXPECT_EQ(edge_mode_labels(), labels);
}

TEST(EdgeModeTexts, OnlyTheExactTextNamesAnEdgeMode) {
    // Labels and words are separate vocabularies: "hard" is a valid word yet fails here, as "硬边"
    // fails among the words below.
    for (const char* near_miss : {"柔和(去色边)", "柔和", " 硬边", "硬边 ", "", "hard", "Soft"}) {
        EXPECT_EQ(edge_mode_from_label(near_miss), std::nullopt) << near_miss;
    }
    for (const char* near_miss : {"Hard", "SOFT", " soft", "soft ", "", "硬边", "smooth"}) {
        EXPECT_EQ(edge_mode_from_word(near_miss), std::nullopt) << near_miss;
    }
}

// A list field's text becomes the option it names, or stays the text when it names none.
TEST(ListChoices, NameTheOptionOrKeepTheText) {
    for (const Mode mode : ALL_MODES) EXPECT_EQ(mode_choice(mode_label(mode)), ListChoice<Mode>(mode));
    for (const OutputFormat format : output_formats()) {
        EXPECT_EQ(output_format_choice(output_format_name(format)), ListChoice<OutputFormat>(format));
    }
    for (const EdgeMode edges : ALL_EDGE_MODES) {
        EXPECT_EQ(edge_mode_choice(edge_mode_label(edges)), ListChoice<EdgeMode>(edges));
    }
    // The text is kept unchanged, trailing space included. "soft" stays text because the choice
    // goes by label, not by word.
    EXPECT_EQ(mode_choice("去白底 "), ListChoice<Mode>(std::string("去白底 ")));
    EXPECT_EQ(output_format_choice("png"), ListChoice<OutputFormat>(std::string("png")));
    EXPECT_EQ(edge_mode_choice("soft"), ListChoice<EdgeMode>(std::string("soft")));
}

TEST(HexColorText, WritesSixUpperCaseDigitsAfterAHash) {
    EXPECT_EQ(hex_color_text({255, 255, 255}), "#FFFFFF");
    // Each channel takes two digits, padded with zero: 0 gives 00, 15 gives 0F and 171 = 10 * 16 +
    // 11 gives AB.
    EXPECT_EQ(hex_color_text({0, 15, 171}), "#000FAB");
}

}  // namespace
}  // namespace vitrell::batch
