// The progress report of a course as a PDF to hand over: on A4 the client, the dates and the
// threshold rule, the sentence that sums the course up, the trend's two charts, a table of the
// sessions, and the sessions left out. The charts are drawn by the same painter as the trend
// window, so they stay vector lines; every text is text, so the file can be searched.
#pragma once

#include "trend/progress.hpp"
#include "trend/trend.hpp"

#include <QByteArray>
#include <QString>

namespace gui {

// What the page says besides the course's figures.
struct PageTexts {
    QString client_name; // as the client list shows it; may be empty
    QString footer;      // the program's name and version
};

// The report as PDF bytes. A table too long for the first page goes on over as many pages as it
// needs, its header repeated at the top of each.
QByteArray progress_pdf(const trend::Course& course, const PageTexts& texts);

} // namespace gui
