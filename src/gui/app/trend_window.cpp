/*
 * Lays out the title, sentence, charts and left-out list inside one widget, `picture_area_`, and
 * keeps the buttons outside it, so that rendering this widget gives the picture without the
 * controls. Both save buttons first produce their bytes, a PNG of the rendered widget or a PDF
 * made from the course, and then meet in save(). That passes them to the export callback and shows
 * the outcome in the label beside the buttons or in an error box.
 */
#include "gui/app/trend_window.hpp"

#include "gui/chart/progress_page.hpp"
#include "gui/chart/trend_charts.hpp"
#include "gui/widgets/latin1.hpp"
#include "platform/version.hpp"
#include "trend/progress.hpp"

#include <QBuffer>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// The window's first size; it never starts larger than the screen's free room.
constexpr int START_WIDTH = 1000;
constexpr int START_HEIGHT = 720;

QString text_of(const std::string& bytes) { return latin1(bytes); }

QSize available_size(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

} // namespace

TrendWindow::TrendWindow(QWidget* parent, trend::Course course, std::string clientname,
                         app::ExportSave save_export)
    : QDialog(parent), course_(std::move(course)), clientname_(std::move(clientname)),
      save_export_(std::move(save_export)) {
    // The constructor's parameters have been moved from by now, so the body must read the members
    // instead.
    setWindowTitle("Trend chart " + text_of(course_.clientid));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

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
    auto* sentence = new QLabel(text_of(trend::progress_of(course_).sentence));
    sentence->setWordWrap(true);
    sentence->setAlignment(Qt::AlignHCenter);
    sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    picture_layout->addWidget(sentence);

    tbr_view_ = new ChartView(gui::tbr_chart(course_));
    amplitude_view_ = new ChartView(gui::amplitude_chart(course_));
    // The stretch factors share spare height 5 to 4 between the charts: 450 pixels would split
    // into 250 and 200.
    picture_layout->addWidget(tbr_view_, 5);
    picture_layout->addWidget(amplitude_view_, 4);

    if (!course_.left_out.empty()) {
        picture_layout->addWidget(
            new QLabel(QString("Left out of the chart (%1):").arg(course_.left_out.size())));
        auto* list = new QPlainTextEdit;
        list->setReadOnly(true);
        // Without wrapping each session keeps to one row, which the height computed from the row
        // count below relies on.
        list->setLineWrapMode(QPlainTextEdit::NoWrap);
        for (const trend::LeftOut& left : course_.left_out)
            list->appendPlainText(text_of(trend::left_out_line(left)));
        // Shows at most four rows and scrolls the rest, so that a long list does not squeeze the
        // charts: ten sessions at a line spacing of 15 give 4 * 15 + 12 = 72 pixels.
        const int rows = static_cast<int>(std::min<std::size_t>(course_.left_out.size(), 4));
        list->setFixedHeight(list->fontMetrics().lineSpacing() * rows + 12);
        picture_layout->addWidget(list);
    }

    saved_ = new QLabel;
    saved_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* save_button = new QPushButton("Save picture (to export folder)");
    auto* report_button = new QPushButton("Save report (PDF)");
    auto* close_button = new QPushButton("Close");
    save_button->setAutoDefault(false);
    report_button->setAutoDefault(false);
    close_button->setAutoDefault(false);
    connect(save_button, &QPushButton::clicked, this, &TrendWindow::save_picture);
    connect(report_button, &QPushButton::clicked, this, &TrendWindow::save_report);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saved_, 1);
    buttons->addWidget(save_button);
    buttons->addWidget(report_button);
    buttons->addWidget(close_button);

    auto* layout = new QVBoxLayout(this);
    // Only the picture area stretches, so enlarging the window enlarges the charts and not the
    // button row.
    layout->addWidget(picture_area_, 1);
    layout->addLayout(buttons);

    // Fits a 1024x768 screen with room for the window frame, and any smaller one.
    const QSize room = available_size(this) - QSize(24, 48);
    // Free room of 1024 by 768 leaves exactly 1000 by 720; 800 by 600 gives 776 by 552.
    resize(std::min(START_WIDTH, room.width()), std::min(START_HEIGHT, room.height()));
}

QImage TrendWindow::picture() const {
    // Scales up to PICTURE_WIDTH but never down: an area of 800 by 500 gets scale 2 and an image
    // of 1600 by 1000, while one 2000 wide keeps scale 1.
    const double scale = std::max(1.0, static_cast<double>(PICTURE_WIDTH) / picture_area_->width());
    const QSize size(static_cast<int>(std::ceil(picture_area_->width() * scale)),
                     static_cast<int>(std::ceil(picture_area_->height() * scale)));
    QImage image(size, QImage::Format_RGB32);
    // Lets the widget paint in its own coordinates while filling the larger image, so text and
    // lines are drawn at the higher resolution. Without it the drawing would cover only the upper
    // left part.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::white);
    picture_area_->render(&image);
    return image;
}

void TrendWindow::save_picture() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding ends here, before the export callback is called.
    if (!picture().save(&buffer, "PNG")) {
        QMessageBox::critical(this, "Picture not saved", "The picture could not be encoded.");
        return;
    }
    save(app::TREND_PICTURE, png, "Picture");
}

QByteArray TrendWindow::report() const {
    return progress_pdf(course_, {text_of(clientname_), "Recompute averages " TAMREL_VERSION});
}

void TrendWindow::save_report() { save(app::PROGRESS_REPORT, report(), "Report"); }

void TrendWindow::save(const char* kind, const QByteArray& bytes, const QString& what) {
    // The size is passed along because PNG and PDF data can hold zero bytes, at which a string
    // built from the pointer alone would end.
    const app::SaveResult saved = save_export_(kind, std::string(bytes.constData(), bytes.size()));
    if (saved.ok()) {
        saved_->setText("Saved as " + text_of(saved.path));
        return;
    }
    // Removes the "Saved as" text of an earlier save, which would otherwise seem to belong to this
    // one.
    saved_->clear();
    QMessageBox::critical(this, what + " not saved",
                          "The " + what.toLower() + " could not be saved as " +
                              text_of(saved.path) + ":\n" + text_of(saved.error));
}

} // namespace gui
