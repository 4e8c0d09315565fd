// Choosing a protocol class and a training-screen layout.
#pragma once

#include "suite/settings.hpp"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

namespace gui {

// Asks for a protocol class with one button per class ("BetaSMR", "Alpha-Theta",
// "Experimental"), plus `cancel` when given. The class code, or nothing for the cancel button
// or a closed window.
std::optional<std::string>
SelectProtocol(QWidget* root, const QString& message = "Choose protocol class for this client",
               const std::optional<QString>& cancel = std::nullopt);

// Asks for one of the layouts that have a stages file for `protocol` under the suite's
// Preferences folder (settings.PROGRAMPATH), with `cancel` when given. When no layout has one,
// the first layout's code is given without asking (and its fields are written to std::cout).
// The chosen code, or nothing for the cancel button or a closed window.
std::optional<std::string> GetLayoutSelection(QWidget* root, const std::string& protocol,
                                              const suite::FolderSettings& settings,
                                              const std::optional<QString>& cancel = std::nullopt);

} // namespace gui
