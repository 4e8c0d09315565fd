// A font pair of the settings as a Qt font.
#pragma once

#include "suite/settings.hpp"

#include <QFont>
#include <QString>

namespace gui {

// Where the family is not installed, Qt falls back to a fixed-pitch font, so that lists and
// reports laid out in columns stay aligned.
inline QFont qfont(const suite::FontSpec& wanted) {
    QFont font(QString::fromStdString(wanted.family), wanted.size);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

} // namespace gui
