#include "ui/refinement_variables.hpp"

namespace vitrell::ui {

namespace {
constexpr std::string_view TICKED = "1";  // a check box's on value unless it is given another
}  // namespace

batch::RefinementFields RefinementVariables::fields() const {
    return {edges.get(), clear_holes.get() == TICKED, uneven_background.get() == TICKED};
}

}  // namespace vitrell::ui
