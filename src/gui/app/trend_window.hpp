// The trend chart of a report: the TBR of every period across the sessions with each session's
// mean and the least-squares line through the means, and below it on the same x axis the mean
// theta and beta of every period with its artifact share. Drawn from the course's figures, which
// come from the averaging engine, never from the report's text.
#pragma once

#include "app/loop.hpp"
#include "trend/trend.hpp"

#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QXYSeries>

#include <string>
#include <vector>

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

    QChart* tbr_chart() const { return tbr_chart_; }
    QChart* amplitude_chart() const { return amplitude_chart_; }

    // What the window would save: the picture area at PICTURE_WIDTH pixels or more.
    QImage picture() const;

  private:
    void build_tbr_chart();
    void build_amplitude_chart();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void show_hover(QChartView* view, const QPointF& mouse);
    void save();

    trend::Course course_;
    PictureSave save_picture_;
    QWidget* picture_area_ = nullptr;
    QChart* tbr_chart_ = nullptr;
    QChart* amplitude_chart_ = nullptr;
    QLabel* saved_ = nullptr;
    // The series whose points tell their period when hovered; point i of each is period i of
    // the course, counted over its sessions in order, as are the texts.
    std::vector<QXYSeries*> hoverable_;
    std::vector<std::string> hover_texts_;
};

} // namespace app
