#include "gui/app/trend_window.hpp"

#include "gui/widgets/latin1.hpp"

#include <QAreaSeries>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChartView>
#include <QHBoxLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The window's first size; it never starts larger than the screen's free room.
constexpr int START_WIDTH = 1000;
constexpr int START_HEIGHT = 720;
// The x axis labels at most this many sessions, so that dates never overlap.
constexpr int MOST_LABELS = 10;
// How near the mouse must come to a period's point to show its figures.
constexpr double HOVER_PIXELS = 8;
// Half the width of a period's artifact bar, in sessions.
constexpr double BAR_HALF_WIDTH = 0.05;
// Room around both plot areas for the axes and the legend: the same on the left and right of
// either chart, so that a period's points in the two charts lie one above the other.
const QMarginsF PLOT_MARGINS(80, 24, 80, 108);

const QColor TBR_COLOUR(31, 119, 180);
const QColor MEAN_COLOUR(255, 127, 14);
const QColor FIT_COLOUR(214, 39, 40);
const QColor THETA_COLOUR(44, 160, 44);
const QColor BETA_COLOUR(148, 103, 189);
const QColor ARTIFACT_COLOUR(127, 127, 127, 110);

QString text_of(const std::string& bytes) { return ui::latin1(bytes); }

QCategoryAxis* session_axis(const trend::Course& course) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(-0.5);
    for (const auto& [x, label] : trend::axis_labels(course, MOST_LABELS))
        axis->append(text_of(label), x);
    axis->setRange(-0.5, static_cast<double>(course.sessions.size()) - 0.5);
    axis->setTitleText("Sessions in date order");
    return axis;
}

// Ticks every `interval` from 0, and a little room above the top one: a label right at the
// plot area's edge would be left out.
void tick_from_zero(QValueAxis* axis, double top, double interval) {
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(interval);
    axis->setRange(0, top * 1.15);
}

QValueAxis* value_axis(const QString& title, double top) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(0, top > 0 ? top * 1.1 : 1.0);
    axis->applyNiceNumbers();
    tick_from_zero(axis, axis->max(), axis->max() / (axis->tickCount() - 1));
    return axis;
}

void attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// A series that only joins points: drawn, but no entry of its own in the legend.
void hide_from_legend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

QScatterSeries* dots(const QString& name, const QColor& colour, double size) {
    auto* series = new QScatterSeries;
    series->setName(name);
    series->setColor(colour);
    series->setBorderColor(colour);
    series->setMarkerSize(size);
    return series;
}

QLineSeries* line(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    auto* series = new QLineSeries;
    QPen pen(colour, width, style);
    series->setPen(pen);
    return series;
}

QChart* new_chart() {
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart,
                     [chart] { chart->setPlotArea(chart->rect().marginsRemoved(PLOT_MARGINS)); });
    return chart;
}

QChartView* view_of(QChart* chart) {
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(400, 180);
    return view;
}

QSize available_size(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

} // namespace

TrendWindow::TrendWindow(QWidget* parent, trend::Course course, PictureSave save_picture)
    : QDialog(parent), course_(std::move(course)), save_picture_(std::move(save_picture)) {
    setWindowTitle("Trend chart " + text_of(course_.clientid));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    for (const trend::Session& session : course_.sessions)
        for (const trend::PeriodPoint& point : session.periods)
            hover_texts_.push_back(trend::hover_text(session, point));

    picture_area_ = new QWidget(this);
    picture_area_->setAutoFillBackground(true);
    auto* picture_layout = new QVBoxLayout(picture_area_);
    auto* title = new QLabel(text_of(trend::title(course_)));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    title->setAlignment(Qt::AlignHCenter);
    picture_layout->addWidget(title);

    build_tbr_chart();
    build_amplitude_chart();
    for (auto [chart, stretch] : {std::pair{tbr_chart_, 5}, std::pair{amplitude_chart_, 4}}) {
        QChartView* view = view_of(chart);
        view->viewport()->installEventFilter(this);
        picture_layout->addWidget(view, stretch);
    }

    if (!course_.left_out.empty()) {
        picture_layout->addWidget(
            new QLabel(QString("Left out of the chart (%1):").arg(course_.left_out.size())));
        auto* list = new QPlainTextEdit;
        list->setReadOnly(true);
        list->setLineWrapMode(QPlainTextEdit::NoWrap);
        for (const trend::LeftOut& left : course_.left_out)
            list->appendPlainText(text_of(trend::left_out_line(left)));
        const int rows = static_cast<int>(std::min<std::size_t>(course_.left_out.size(), 4));
        list->setFixedHeight(list->fontMetrics().lineSpacing() * rows + 12);
        picture_layout->addWidget(list);
    }

    saved_ = new QLabel;
    saved_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* save_button = new QPushButton("Save picture (to export folder)");
    auto* close_button = new QPushButton("Close");
    save_button->setAutoDefault(false);
    close_button->setAutoDefault(false);
    connect(save_button, &QPushButton::clicked, this, &TrendWindow::save);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saved_, 1);
    buttons->addWidget(save_button);
    buttons->addWidget(close_button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_area_, 1);
    layout->addLayout(buttons);

    // Fits a 1024x768 screen with room for the window frame, and any smaller one.
    const QSize room = available_size(this) - QSize(24, 48);
    resize(std::min(START_WIDTH, room.width()), std::min(START_HEIGHT, room.height()));
}

void TrendWindow::build_tbr_chart() {
    tbr_chart_ = new_chart();
    double top = 0;
    for (const trend::Session& session : course_.sessions)
        for (const trend::PeriodPoint& point : session.periods)
            top = std::max(top, point.figures.TBR);
    QCategoryAxis* x = session_axis(course_);
    QValueAxis* y = value_axis("TBR (admitted frames)", top);
    tbr_chart_->addAxis(x, Qt::AlignBottom);
    tbr_chart_->addAxis(y, Qt::AlignLeft);

    auto* periods = dots("TBR per period", TBR_COLOUR, 7);
    auto* means = dots("Session mean", MEAN_COLOUR, 13);
    means->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    for (std::size_t i = 0; i < course_.sessions.size(); ++i) {
        const trend::Session& session = course_.sessions[i];
        auto* joined = line(TBR_COLOUR, 1.2);
        for (const trend::PeriodPoint& point : session.periods) {
            joined->append(point.x, point.figures.TBR);
            periods->append(point.x, point.figures.TBR);
        }
        attach(tbr_chart_, joined, x, y);
        hide_from_legend(tbr_chart_, joined);
        if (session.mean_tbr)
            means->append(static_cast<double>(i), *session.mean_tbr);
    }
    attach(tbr_chart_, periods, x, y);
    attach(tbr_chart_, means, x, y);
    if (course_.fit) {
        auto* fit = line(FIT_COLOUR, 2, Qt::DashLine);
        fit->setName(text_of(trend::slope_label(*course_.fit)));
        const double last = static_cast<double>(course_.sessions.size() - 1);
        fit->append(0, course_.fit->intercept);
        fit->append(last, course_.fit->intercept + course_.fit->slope * last);
        attach(tbr_chart_, fit, x, y);
    }
    hoverable_.push_back(periods);
}

void TrendWindow::build_amplitude_chart() {
    amplitude_chart_ = new_chart();
    double top = 0;
    for (const trend::Session& session : course_.sessions)
        for (const trend::PeriodPoint& point : session.periods)
            top = std::max({top, point.figures.T, point.figures.B});
    QCategoryAxis* x = session_axis(course_);
    QValueAxis* y = value_axis(QString::fromUtf8("T, B (\xC2\xB5V)"), top);
    auto* percent = new QValueAxis;
    percent->setTitleText("Artifacts");
    percent->setLabelFormat("%.0f%%");
    tick_from_zero(percent, 100, 25);
    amplitude_chart_->addAxis(x, Qt::AlignBottom);
    amplitude_chart_->addAxis(y, Qt::AlignLeft);
    amplitude_chart_->addAxis(percent, Qt::AlignRight);

    // The artifact bars first, so that the amplitudes are drawn over them: one outline that
    // rises to each period's share and falls back to 0.
    auto* outline = new QLineSeries(amplitude_chart_);
    for (const trend::Session& session : course_.sessions)
        for (const trend::PeriodPoint& point : session.periods) {
            const double share = 100.0 * point.artifact_share;
            outline->append(point.x - BAR_HALF_WIDTH, 0);
            outline->append(point.x - BAR_HALF_WIDTH, share);
            outline->append(point.x + BAR_HALF_WIDTH, share);
            outline->append(point.x + BAR_HALF_WIDTH, 0);
        }
    auto* bars = new QAreaSeries(outline);
    bars->setName("Artifact share");
    bars->setBrush(ARTIFACT_COLOUR);
    bars->setPen(QPen(ARTIFACT_COLOUR.darker(), 0.5));
    attach(amplitude_chart_, bars, x, percent);

    auto* theta = dots("T (theta)", THETA_COLOUR, 7);
    auto* beta = dots("B (beta)", BETA_COLOUR, 7);
    for (const trend::Session& session : course_.sessions) {
        auto* theta_line = line(THETA_COLOUR, 1.2);
        auto* beta_line = line(BETA_COLOUR, 1.2);
        for (const trend::PeriodPoint& point : session.periods) {
            theta_line->append(point.x, point.figures.T);
            beta_line->append(point.x, point.figures.B);
            theta->append(point.x, point.figures.T);
            beta->append(point.x, point.figures.B);
        }
        for (QLineSeries* joined : {theta_line, beta_line}) {
            attach(amplitude_chart_, joined, x, y);
            hide_from_legend(amplitude_chart_, joined);
        }
    }
    attach(amplitude_chart_, theta, x, y);
    attach(amplitude_chart_, beta, x, y);
    hoverable_.push_back(theta);
    hoverable_.push_back(beta);
}

// The mouse over a chart: the period point nearest to it, within HOVER_PIXELS, tells its period.
// Found here rather than by the chart's own hover of a marker, which the lines joining the
// periods and the fit line over it would take.
// The chart's own tool-tip event would hide that text again: it is kept from the chart.
bool TrendWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<QChartView*>(watched->parent());
    if (view && event->type() == QEvent::MouseMove)
        show_hover(view, static_cast<QMouseEvent*>(event)->position());
    if (view && event->type() == QEvent::ToolTip)
        return true;
    return QDialog::eventFilter(watched, event);
}

void TrendWindow::show_hover(QChartView* view, const QPointF& mouse) {
    double nearest = HOVER_PIXELS;
    const std::string* text = nullptr;
    for (QXYSeries* series : hoverable_) {
        if (series->chart() != view->chart())
            continue;
        for (int i = 0; i < series->count(); ++i) {
            const QPointF place = view->mapFromScene(
                view->chart()->mapToScene(view->chart()->mapToPosition(series->at(i), series)));
            const double distance = QLineF(place, mouse).length();
            if (distance <= nearest) {
                nearest = distance;
                text = &hover_texts_[static_cast<std::size_t>(i)];
            }
        }
    }
    if (text)
        QToolTip::showText(view->viewport()->mapToGlobal(mouse.toPoint()), text_of(*text), view);
    else
        QToolTip::hideText();
}

QImage TrendWindow::picture() const {
    const double scale = std::max(1.0, static_cast<double>(PICTURE_WIDTH) / picture_area_->width());
    const QSize size(static_cast<int>(std::ceil(picture_area_->width() * scale)),
                     static_cast<int>(std::ceil(picture_area_->height() * scale)));
    QImage image(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    picture_area_->render(&image);
    return image;
}

void TrendWindow::save() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture().save(&buffer, "PNG")) {
        QMessageBox::critical(this, "Picture not saved", "The picture could not be encoded.");
        return;
    }
    const SaveResult saved = save_picture_(std::string(png.constData(), png.size()));
    if (saved.ok()) {
        saved_->setText("Saved as " + text_of(saved.path));
        return;
    }
    saved_->clear();
    QMessageBox::critical(this, "Picture not saved",
                          "The picture could not be saved as " + text_of(saved.path) + ":\n" +
                              text_of(saved.error));
}

} // namespace app
