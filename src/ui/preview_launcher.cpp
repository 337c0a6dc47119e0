/*
 * Leads the preview button and a double click on the list to preview_row, which reuses the open
 * window or creates one. A window's close request is put off to an idle callback, which a newer
 * request replaces.
 */
#include "ui/preview_launcher.hpp"

#include <algorithm>

namespace vitrell::ui {

PreviewLauncher::PreviewLauncher(tcl::Interpreter& interp, PreviewLinks links, const std::string& listbox,
                                 const ButtonSlot& button_slot)
    : interp_(interp),
      links_(std::move(links)),
      listbox_(listbox),
      open_selected_(interp, "preview_selected", [this] { preview_selected(); }),
      open_clicked_(interp, "preview_clicked", [this](const std::vector<std::string>& args) {
          if (!args.empty()) {
              const long long row = std::stoll(interp_.call({listbox_, "nearest", args.front()}).text());
              // Tk answers -1 for an empty list, which the unsigned cast would turn into a huge
              // row.
              if (row >= 0) preview_row(static_cast<size_t>(row));
          }
          return std::string();
      }) {
    const std::string button = button_slot.button_path("preview");
    interp_.call({"ttk::button", button, "-text", PREVIEW_BUTTON_TEXT, "-command", open_selected_.name()});
    button_slot.place(button);
    // The plus sign adds to the widget's existing binding instead of replacing it; %y gives the
    // click's height, which "nearest" turns into a row.
    interp_.call({"bind", listbox_, "<Double-Button-1>", "+" + open_clicked_.name() + " %y"});
}

void PreviewLauncher::preview_selected() {
    const std::vector<tcl::TclObj> selected = interp_.call({listbox_, "curselection"}).elements();
    const std::string row = selected.empty() ? interp_.call({listbox_, "index", "active"}).text() : selected.front().text();
    // A negative index becomes 0, which preview_row still turns away when there are no files.
    preview_row(static_cast<size_t>(std::max(0LL, std::stoll(row))));
}

void PreviewLauncher::preview_row(size_t row) {
    if (row >= links_.files().size()) return;
    // Comes before the window test, so a close still waiting does not take away the window about
    // to show this row.
    closing_ = tcl::IdleCallback();
    if (window_) {
        window_->show_file(row);
        interp_.call({"raise", PREVIEW_WINDOW});
        return;
    }
    // Closing waits for an idle moment: the close comes from a command of the window itself.
    window_.emplace(interp_, links_, row, [this] {
        closing_ = tcl::IdleCallback(interp_, [this] { window_.reset(); });
    });
}

}  // namespace vitrell::ui
