// The trend chart of a report: the TBR of every period across the sessions with each session's
// mean and the least-squares line through the means, and below it on the same x axis the mean
// theta and beta of every period with its artifact share. Drawn from the course's figures, which
// come from the averaging engine, never from the report's text.
#pragma once

#include "app/loop.hpp"
#include "gui/chart/chartview.hpp"
#include "trend/trend.hpp"

#include <QDialog>
#include <QImage>
#include <QLabel>

namespace gui {

// The saved picture is at least this wide, in pixels.
constexpr int PICTURE_WIDTH = 1600;

// A window of its own over `parent` (the result dialog), not modal, so the report stays readable
// beside it. Under the title, the sentence that sums the course up. "Save picture (to export
// folder)" renders the charts, the title and the list of left-out sessions into a PNG and hands
// it to `save_export` as a TREND_PICTURE; "Save report (PDF)" hands it the course's progress
// report, with the client's id and `clientname`, as a PROGRESS_REPORT. A failure is told in a
// message naming the file and the reason, and the window stays. "Close" closes this window alone.
class TrendWindow : public QDialog {
  public:
    TrendWindow(QWidget* parent, trend::Course course, std::string clientname,
                app::ExportSave save_export);

    const Chart& tbr_chart() const { return tbr_view_->chart(); }
    const Chart& amplitude_chart() const { return amplitude_view_->chart(); }

    // What the window would save: the picture area at PICTURE_WIDTH pixels or more.
    QImage picture() const;
    // The progress report it would save, as PDF bytes.
    QByteArray report() const;

  private:
    void save_picture();
    void save_report();
    // Hands `bytes` to the export save as the next file of `kind`; `what` names the file in the
    // messages ("Picture", "Report").
    void save(const char* kind, const QByteArray& bytes, const QString& what);

    trend::Course course_;
    std::string clientname_;
    app::ExportSave save_export_;
    QWidget* picture_area_ = nullptr;
    ChartView* tbr_view_ = nullptr;
    ChartView* amplitude_view_ = nullptr;
    QLabel* saved_ = nullptr;
};

} // namespace gui
