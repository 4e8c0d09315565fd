// The result dialog: the report in the fixed font with "OK", "Save (to export folder)",
// "Print (to print folder)", "Export (EDF+)" and "Export (BIDS)", and "Trend chart" when the
// report holds an averaged period.
#pragma once

#include "app/loop.hpp"
#include "suite/settings.hpp"

#include <QWidget>

#include <optional>
#include <string>

namespace gui {

// Shows the report's lines joined by line feeds in a plain label of `font`, selectable for
// copying; a report taller or wider than the screen's available room scrolls, so the buttons
// stay on the screen. A pressed button's text goes to `act` while the report still shows; when
// `act` answers with a message, that message is shown and the report stays with its buttons.
// Returns the text of the button whose action succeeded, or nothing when the window was closed.
// "Trend chart" neither answers nor closes the dialog: it opens the trend window of the report's
// figures (again, when it was closed), whose pictures and progress reports go to `save_export`.
// The exports, enabled when the report holds raw recordings, neither answer nor close the dialog:
// they write the report's recordings into the client's next numbered folder of the result's
// export folder under a busy box, then show "Saved as" and the folder's full path under the
// buttons, or a message naming the folder that could not be written and why; sessions left out
// are named with their reasons.
std::optional<std::string> ResultDialog(QWidget* root, const app::ClientReport& result,
                                        const suite::FontSpec& font, const app::ResultAction& act,
                                        const app::ExportSave& save_export);

} // namespace gui
