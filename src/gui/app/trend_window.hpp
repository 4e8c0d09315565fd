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

namespace app {

// The saved picture is at least this wide, in pixels.
constexpr int PICTURE_WIDTH = 1600;

// A window of its own over `parent` (the result dialog), not modal, so the report stays readable
// beside it. "Save picture (to export folder)" renders the charts, the title and the list of
// left-out sessions into a PNG and hands it to `save_picture`; a failure is told in a message
// naming the file and the reason. "Close" closes this window alone.
class TrendWindow : public QDialog {
  public:
    TrendWindow(QWidget* parent, trend::Course course, PictureSave save_picture);

    const chart::Chart& tbr_chart() const { return tbr_view_->chart(); }
    const chart::Chart& amplitude_chart() const { return amplitude_view_->chart(); }

    // What the window would save: the picture area at PICTURE_WIDTH pixels or more.
    QImage picture() const;

  private:
    void save();

    trend::Course course_;
    PictureSave save_picture_;
    QWidget* picture_area_ = nullptr;
    chart::ChartView* tbr_view_ = nullptr;
    chart::ChartView* amplitude_view_ = nullptr;
    QLabel* saved_ = nullptr;
};

} // namespace app
