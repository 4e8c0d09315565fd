// The result dialog: the report in the fixed font with "OK", "Save (to export folder)" and
// "Print (to print folder)", and "Trend chart" when the report holds an averaged period.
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
std::optional<std::string> ResultDialog(QWidget* root, const app::ClientReport& result,
                                        const suite::FontSpec& font, const app::ResultAction& act,
                                        const app::ExportSave& save_export);

} // namespace gui
