/*
 * Builds a row of Tk widgets over linked variables and turns what they hold into output options.
 * The constructor seeds the variables from the loaded settings, watches the quality text, builds
 * the widgets and then sets which of them can be edited. Later picks and ticks run follow_boxes
 * again through Tk commands, while the format comes from outside through follow_format. fields()
 * passes texts on without judging them, whereas store_into writes a quality that has parsed and a
 * compression whose label is known.
 */
#include "ui/output_row.hpp"

#include <span>
#include <string_view>

#include "batch/option_texts.hpp"
#include "batch/output_texts.hpp"
#include "engine/codecs/format_table.hpp"
#include "ui/tcl/tcl_error.hpp"
#include "ui/list_values.hpp"
#include "ui/tk_grid.hpp"

namespace vitrell::ui {

namespace {

constexpr std::string_view PICK_BACKGROUND_TITLE = "选择背景颜色";
// What the fields beside a box that starts off hold, so ticking it gives a usable value at once.
constexpr Margin SUGGESTED_MARGIN{10, false};
constexpr CanvasSize SUGGESTED_CANVAS{800, 800};
// Room for "#RRGGBB" and a little more: the row holds many fields.
constexpr int BACKGROUND_ENTRY_WIDTH = 9;
// Picks offered by the quality list, not its limits: the list stays editable, so other text can
// reach quality_var_.
constexpr std::array<std::string_view, 6> QUALITY_CHOICES = {batch::AUTOMATIC_QUALITY_TEXT, "95", "90", "85", "80", "70"};

[[nodiscard]] const char* state_for(bool enabled) { return enabled ? "normal" : "disabled"; }

}  // namespace

// A setting that is absent starts its box unticked with a suggestion beside it: without a canvas
// in the settings, canvas_var_ is off and the size field already holds the text for 800 by 800.
// The steps in the body keep their order, because follow_boxes uses colour_ and the widget paths
// that build fills in.
OutputRow::OutputRow(tcl::Interpreter& interp, const std::string& panel, int row,
                       const std::string& dialog_parent, const AppConfig& initial, ClickOpenLists& lists,
                       const ButtonSlot& folder_choice)
    : interp_(interp),
      background_var_(interp, "background_var",
                      batch::background_label(initial.layout.background ? batch::BackgroundChoice::color
                                                                        : batch::BackgroundChoice::transparent)),
      background_color_var_(interp, "background_color_var",
                            batch::hex_color_text(initial.layout.background.value_or(DEFAULT_OPAQUE_BACKGROUND))),
      quality_var_(interp, "quality_var", batch::quality_text(initial.quality)),
      compression_var_(interp, "compression_var", batch::compression_label(initial.compression)),
      trim_var_(interp, "trim_var", initial.layout.trim.has_value()),
      trim_margin_var_(interp, "trim_margin_var", batch::margin_text(initial.layout.trim.value_or(SUGGESTED_MARGIN))),
      canvas_var_(interp, "canvas_var", initial.layout.canvas.has_value()),
      canvas_size_var_(interp, "canvas_size_var",
                       batch::canvas_size_text(initial.layout.canvas.value_or(SUGGESTED_CANVAS))),
      enlarge_var_(interp, "enlarge_var", initial.layout.enlarge_to_canvas),
      keep_folders_var_(interp, "keep_folders_var", initial.keep_folders),
      last_quality_(initial.quality),
      commands_(interp) {
    // The field may hold any text while the user types; the settings keep the last quality it held.
    quality_trace_.emplace(interp_, quality_var_, [this] {
        // Runs on each write to the variable, so half-typed text is normal here and its exception
        // must not leave the callback. Until the first write, last_quality_ is the loaded quality.
        try {
            last_quality_ = batch::parse_quality(quality_var_.get());
        } catch (const std::runtime_error&) {
            // keeps the last one that read
        }
    });
    build(panel, row, dialog_parent, lists, folder_choice);
    follow_boxes();
}

void OutputRow::build(const std::string& panel, int row, const std::string& dialog_parent, ClickOpenLists& lists,
                      const ButtonSlot& folder_choice) {
    const std::string label = child_path(panel, "background_label");
    interp_.call({"ttk::label", label, "-text", "背景"});
    grid(interp_, label, {row, 0, 1, "w", {8, 6}, {0, 8}});

    // Everything after the label is packed into this one frame, so the order of the calls below is
    // the order on screen.
    const std::string group = child_path(panel, "output");
    interp_.call({"ttk::frame", group});
    grid(interp_, group, {row, 1, 5, "w", 0, {0, 8}});

    const std::string choice = child_path(group, "choice");
    interp_.call({"ttk::combobox", choice, "-textvariable", background_var_.name(), "-values",
                  text_list(batch::background_labels()), "-state", "readonly", "-width", 6});
    pack_left(interp_, choice, 0, 0);
    lists.add(choice);
    // Tk sends this event when the user picks from the list, not when the variable is written by
    // code; a write from code needs its own call to follow_boxes.
    interp_.call({"bind", choice, "<<ComboboxSelected>>", commands_.add("follow_background", [this] { follow_boxes(); })});

    const std::string colour_group = child_path(group, "color");
    interp_.call({"ttk::frame", colour_group});
    pack_left(interp_, colour_group, {8, 0}, 0);
    // The colour field gets a check it can call rather than a fixed answer, so it sees the
    // background chosen at that moment.
    colour_.emplace(interp_, colour_group, background_color_var_, dialog_parent, PICK_BACKGROUND_TITLE,
                    [this] { return background_is_colour(); }, BACKGROUND_ENTRY_WIDTH);

    const std::string quality_label = child_path(group, "quality_label");
    interp_.call({"ttk::label", quality_label, "-text", "质量"});
    pack_left(interp_, quality_label, {12, 6}, 0);
    quality_list_ = child_path(group, "quality");
    interp_.call({"ttk::combobox", quality_list_, "-textvariable", quality_var_.name(), "-values",
                  text_list(QUALITY_CHOICES), "-width", 6});
    pack_left(interp_, quality_list_, 0, 0);

    const std::string compression_label = child_path(group, "compression_label");
    interp_.call({"ttk::label", compression_label, "-text", "压缩"});
    pack_left(interp_, compression_label, {12, 6}, 0);
    compression_list_ = child_path(group, "compression");
    interp_.call({"ttk::combobox", compression_list_, "-textvariable", compression_var_.name(), "-values",
                  text_list(batch::compression_labels()), "-state", "readonly", "-width", 8});
    pack_left(interp_, compression_list_, 0, 0);
    lists.add(compression_list_);

    const std::string follow = commands_.add("follow_boxes", [this] { follow_boxes(); });
    // A ttk check button updates its variable before it runs its command, so follow_boxes already
    // reads the new tick. Both helpers capture locals by reference and must not outlive build.
    const auto box = [&](std::string_view name, std::string_view text, const tcl::Variable& variable, Pad padx) {
        const std::string path = child_path(group, name);
        interp_.call({"ttk::checkbutton", path, "-text", text, "-variable", variable.name(), "-command", follow});
        pack_left(interp_, path, padx, 0);
        return path;
    };
    const auto entry = [&](std::string_view name, const tcl::Variable& variable, int width) {
        const std::string path = child_path(group, name);
        interp_.call({"ttk::entry", path, "-textvariable", variable.name(), "-width", width});
        pack_left(interp_, path, {4, 0}, 0);
        return path;
    };
    box("trim", "裁边", trim_var_, {12, 0});
    margin_entry_ = entry("margin", trim_margin_var_, 5);
    box("canvas", "画布", canvas_var_, {12, 0});
    canvas_entry_ = entry("canvas_size", canvas_size_var_, 9);
    enlarge_box_ = box("enlarge", "放大", enlarge_var_, {6, 0});

    // This box takes its path and place from the caller's slot instead of the row's frame, though
    // its variable still belongs to the row. It has no command, as no other field depends on it.
    const std::string keep_folders = folder_choice.button_path("keep_folders");
    interp_.call({"ttk::checkbutton", keep_folders, "-text", "保持文件夹结构", "-variable", keep_folders_var_.name()});
    folder_choice.place(keep_folders);
}

// The choice is compared as a whole variant, so a label that names no background counts as "not a
// colour" instead of throwing.
bool OutputRow::background_is_colour() const {
    return batch::background_choice(background_var_.get()) == batch::ListChoice<batch::BackgroundChoice>(batch::BackgroundChoice::color);
}

// Safe to repeat, since it derives each state from the variables alone. Disabling a widget leaves
// its variable untouched: untick the trim box and the margin text is still there when it is ticked
// again. A failing call skips the ones after it.
void OutputRow::follow_boxes() {
    try {
        colour_->set_editable(background_is_colour());
        interp_.call({margin_entry_, "configure", "-state", state_for(trim_var_.get() == TICKED)});
        // The canvas box governs two widgets. A ticked enlarge box keeps its tick while greyed
        // out, so fields() can report enlarging without a canvas.
        const bool canvas = canvas_var_.get() == TICKED;
        interp_.call({canvas_entry_, "configure", "-state", state_for(canvas)});
        interp_.call({enlarge_box_, "configure", "-state", state_for(canvas)});
    } catch (const tcl::TclError&) {
        // The fields keep their previous state.
    }
}

void OutputRow::follow_format(std::optional<OutputFormat> format) {
    try {
        // The two lists are enabled differently: "normal" lets a quality be typed, while
        // "readonly" keeps the compression to its labels. With no format the test stops before the
        // dereference and both are disabled.
        interp_.call({quality_list_, "configure", "-state", state_for(format && takes_quality(*format))});
        interp_.call({compression_list_, "configure", "-state",
                      format && takes_compression(*format) ? "readonly" : "disabled"});
    } catch (const tcl::TclError&) {
        // The field keeps its previous state.
    }
}

// Texts beside an unticked box are passed on too, so a reader has to look at the flag first. The
// initialisers must follow the order in which OutputFields declares its members.
batch::OutputFields OutputRow::fields() const {
    return {
        .background = batch::background_choice(background_var_.get()),
        .background_color = background_color_var_.get(),
        .trim = trim_var_.get() == TICKED,
        .trim_margin = trim_margin_var_.get(),
        .canvas = canvas_var_.get() == TICKED,
        .canvas_size = canvas_size_var_.get(),
        .enlarge_to_canvas = enlarge_var_.get() == TICKED,
        .quality = quality_var_.get(),
        .compression = batch::compression_choice(compression_var_.get()),
        .keep_folders = keep_folders(),
    };
}

bool OutputRow::keep_folders() const { return keep_folders_var_.get() == TICKED; }

void OutputRow::store_into(AppConfig& config) const {
    // Taken from the trace rather than the field, so text that does not read at this moment cannot
    // displace the last quality that did.
    config.quality = last_quality_;
    // The list holds one of its labels; were it anything else, the loaded compression stays.
    const batch::ListChoice<Compression> compression = batch::compression_choice(compression_var_.get());
    if (const auto* chosen = std::get_if<Compression>(&compression)) config.compression = *chosen;
    config.keep_folders = keep_folders();
}

// The pointers lead into this object and hold only while it lives. A new field that affects the
// options has to be added here as well, or a view that follows these variables misses its changes.
std::vector<const tcl::Variable*> OutputRow::variables() const {
    return {&background_var_, &background_color_var_, &quality_var_, &compression_var_, &trim_var_,
            &trim_margin_var_, &canvas_var_,        &canvas_size_var_, &enlarge_var_,  &keep_folders_var_};
}

}  // namespace vitrell::ui
