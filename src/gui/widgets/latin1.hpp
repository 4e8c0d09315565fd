// Texts of the suite's files are Latin-1 byte strings; the toolkit shows and edits them as such.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace gui {

inline QString latin1(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string bytes_of(const QString& text) { return text.toLatin1().toStdString(); }

} // namespace gui
