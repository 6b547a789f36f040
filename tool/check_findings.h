// What nork check finds in an analysed run beyond the run's own diagnostics
// and cycles: open slots, stubs no selected module reaches, END lines that
// name another stub, two spellings of one name, twins out of document order,
// two main stubs for one module file, settings that select no module, and
// leading tabs a run expands where they matter. nork check prints them; the
// language server shows them in the editor, in the same words.
#pragma once

#include <string>
#include <vector>

#include "engine/text/report.h"
#include "engine/view/run_view.h"

namespace nork {

// The findings in the order of their kinds, as listed above; keep_tabs
// leaves out the tab findings (a run with --keep-tabs).
std::vector<Location> CheckFindings(const RunView& view, const std::string& settings_file,
                                    bool keep_tabs);

}  // namespace nork
