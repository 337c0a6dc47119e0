#pragma once
// The matte refinements' fields of the parameters panel as Tcl variables: the edge list and two
// check boxes. The panel owns them; a live view of the result watches and reads them too.

#include "batch/run_options.hpp"
#include "ui/tcl/variable.hpp"

namespace vitrell::ui {

struct RefinementVariables {
    const tcl::Variable& edges;
    const tcl::Variable& clear_holes;
    const tcl::Variable& uneven_background;

    // As the fields hold them: the edge list's label unchecked, each check box ticked when it
    // holds its on value, 1.
    [[nodiscard]] batch::RefinementFields fields() const;
};

}  // namespace vitrell::ui
