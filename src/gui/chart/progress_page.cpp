#include "gui/chart/progress_page.hpp"

#include "gui/chart/trend_charts.hpp"
#include "gui/widgets/latin1.hpp"

#include <QBuffer>
#include <QDate>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace gui {

namespace {

// Painter units are screen pixels, so the charts keep the proportions they have in the window;
// the page stays vector lines and text whatever the resolution.
constexpr int RESOLUTION = 96;
constexpr double MARGIN_MM = 15;
constexpr double TBR_CHART_HEIGHT = 290;
constexpr double AMPLITUDE_CHART_HEIGHT = 250;
// Room between the page's blocks, and inside the sentence's box.
constexpr double GAP = 10;
constexpr double PADDING = 6;
// Font sizes in points: body, title, sentence, table.
constexpr double BODY_POINTS = 10;
constexpr double TITLE_POINTS = 16;
constexpr double SENTENCE_POINTS = 11;
constexpr double SMALL_POINTS = 8.5;
constexpr int CHART_FONT_PIXELS = 12;

const QColor TEXT_COLOUR(0x20, 0x20, 0x24);
const QColor FAINT_COLOUR(0x60, 0x60, 0x66);
const QColor SHADE_COLOUR(0xf0, 0xf0, 0xf2);
const QColor RULE_COLOUR(0x90, 0x90, 0x96);

const QString MICROVOLTS = QString::fromUtf8("\xC2\xB5V");

// A column of the sessions table: its heading, its share of the width, its alignment.
struct Column {
    QString heading;
    double share;
    Qt::Alignment align;
};

const Column COLUMNS[] = {
    {"Session", 0.11, Qt::AlignRight},
    {"Date", 0.16, Qt::AlignCenter},
    {"Start", 0.09, Qt::AlignLeft},
    {"Periods", 0.10, Qt::AlignRight},
    {"T (" + MICROVOLTS + ")", 0.13, Qt::AlignRight},
    {"B (" + MICROVOLTS + ")", 0.13, Qt::AlignRight},
    {"TBR", 0.12, Qt::AlignRight},
    {"Artifacts", 0.16, Qt::AlignRight},
};

QString printed(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return QString::fromLatin1(text);
}

// Without ligatures, so that a reader who copies or searches the text finds "fi" as two letters.
QFont font_of(double points, bool bold = false) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The page being written, top to bottom: each block takes its height from the room left, and a
// block that does not fit starts the next page. Every page ends in the footer.
class Pages {
  public:
    Pages(QPdfWriter& writer, QPainter& painter, QString footer)
        : writer_(writer), painter_(painter), footer_(std::move(footer)) {
        painter_.setFont(font_of(SMALL_POINTS));
        footer_height_ = painter_.fontMetrics().height() + GAP;
    }

    double width() const { return writer_.width(); }

    // True when `height` fits under the blocks written on this page.
    bool fits(double height) const { return y_ + height <= writer_.height() - footer_height_; }

    // The next `height` of the page, on a new page when it does not fit on this one.
    QRectF take(double height) {
        if (!fits(height) && y_ > 0)
            next_page();
        const QRectF rect(0, y_, width(), height);
        y_ += height;
        return rect;
    }

    void skip(double height) { y_ += height; }

    void next_page() {
        draw_footer();
        writer_.newPage();
        ++page_;
        y_ = 0;
    }

    void finish() { draw_footer(); }

    // Text in `font`, wrapped to the page's width.
    void text(const QString& text, const QFont& font, const QColor& colour = TEXT_COLOUR) {
        painter_.setFont(font);
        const int flags = Qt::AlignLeft | Qt::TextWordWrap;
        const QRectF bounds = painter_.boundingRect(QRectF(0, 0, width(), 1e6), flags, text);
        const QRectF rect = take(bounds.height());
        painter_.setPen(colour);
        painter_.drawText(rect, flags, text);
    }

  private:
    void draw_footer() {
        painter_.setFont(font_of(SMALL_POINTS));
        painter_.setPen(FAINT_COLOUR);
        const QRectF line(0, writer_.height() - painter_.fontMetrics().height(), width(),
                          painter_.fontMetrics().height());
        painter_.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, footer_);
        painter_.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                          "Page " + QString::number(page_));
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    QString footer_;
    double footer_height_ = 0;
    double y_ = 0;
    int page_ = 1;
};

QString threshold_text(const trend::Course& course) {
    if (course.forced != 0)
        return "Artifact threshold: forced to " + QString::number(course.forced) + " " +
               MICROVOLTS + " peak to peak for every session";
    return "Artifact threshold: each session's own";
}

QString dates_text(const trend::Progress& progress) {
    const std::size_t count = progress.sessions.size();
    QString text = "Sessions in the figures: " + QString::number(count);
    if (count > 0) {
        const std::string& first = progress.sessions.front().date;
        const std::string& last = progress.sessions.back().date;
        text += first == last ? ", on " + latin1(first)
                              : ", from " + latin1(first) + " to " + latin1(last);
    }
    if (!progress.left_out.empty())
        text += "; left out: " + QString::number(progress.left_out.size());
    return text;
}

// How the slope and its interval were found, for a reader who wants to check them.
QString method_text(const trend::Slope& s) {
    return "Least-squares slope of the session mean TBR against the session's number in date "
           "order (1, 2, 3, ...); standard error " +
           printed("%.3f", s.standard_error) + "; 95% interval with Student's t for " +
           QString::number(s.degrees_of_freedom) +
           (s.degrees_of_freedom == 1 ? " degree" : " degrees") +
           " of freedom (t = " + printed("%.3f", s.t_quantile) + ").";
}

void draw_sentence(Pages& pages, QPainter& painter, const QString& sentence) {
    painter.setFont(font_of(SENTENCE_POINTS, true));
    const int flags = Qt::AlignLeft | Qt::TextWordWrap;
    const double inner = pages.width() - 2 * PADDING;
    const double height = painter.boundingRect(QRectF(0, 0, inner, 1e6), flags, sentence).height();
    const QRectF box = pages.take(height + 2 * PADDING);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SHADE_COLOUR);
    painter.drawRect(box);
    painter.setPen(TEXT_COLOUR);
    painter.drawText(box.adjusted(PADDING, PADDING, -PADDING, -PADDING), flags, sentence);
}

QStringList row_cells(const trend::SessionFigures& s) {
    return {QString::number(s.number),
            latin1(s.date),
            latin1(s.time),
            QString::number(s.periods),
            printed("%.1f", s.T),
            printed("%.1f", s.B),
            printed("%.2f", s.TBR),
            printed("%.1f", 100 * s.artifact_share) + "%"};
}

void draw_row(QPainter& painter, const QRectF& rect, const QStringList& cells) {
    double x = rect.left();
    for (std::size_t i = 0; i < std::size(COLUMNS); ++i) {
        const double width = COLUMNS[i].share * rect.width();
        // A little room inside each cell, so that neighbouring figures never touch.
        const QRectF cell(x + 4, rect.top(), width - 8, rect.height());
        painter.drawText(cell, COLUMNS[i].align | Qt::AlignVCenter, cells[static_cast<int>(i)]);
        x += width;
    }
}

void draw_table_header(Pages& pages, QPainter& painter, double row_height) {
    QStringList headings;
    for (const Column& column : COLUMNS)
        headings << column.heading;
    painter.setFont(font_of(BODY_POINTS, true));
    painter.setPen(TEXT_COLOUR);
    const QRectF rect = pages.take(row_height);
    draw_row(painter, rect, headings);
    painter.setPen(QPen(RULE_COLOUR, 1));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

// The sessions, one row each, shaded every other row; the header starts every page it is on.
void draw_table(Pages& pages, QPainter& painter, const trend::Progress& progress) {
    painter.setFont(font_of(BODY_POINTS));
    const double row_height = painter.fontMetrics().height() + 4;
    if (!pages.fits(3 * row_height))
        pages.next_page();
    draw_table_header(pages, painter, row_height);
    for (std::size_t i = 0; i < progress.sessions.size(); ++i) {
        if (!pages.fits(row_height)) {
            pages.next_page();
            draw_table_header(pages, painter, row_height);
        }
        const QRectF rect = pages.take(row_height);
        if (i % 2 == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SHADE_COLOUR);
            painter.drawRect(rect);
        }
        painter.setFont(font_of(BODY_POINTS));
        painter.setPen(TEXT_COLOUR);
        draw_row(painter, rect, row_cells(progress.sessions[i]));
    }
}

void draw_left_out(Pages& pages, const trend::Progress& progress) {
    if (progress.left_out.empty())
        return;
    pages.skip(GAP);
    pages.text("Left out of the figures (" + QString::number(progress.left_out.size()) + "):",
               font_of(BODY_POINTS, true));
    for (const trend::LeftOut& left : progress.left_out)
        pages.text(latin1(trend::left_out_line(left)), font_of(BODY_POINTS));
}

void draw_report(QPdfWriter& writer, const trend::Course& course, const PageTexts& texts) {
    const trend::Progress progress = trend::progress_of(course);
    QPainter painter(&writer);
    Pages pages(writer, painter, texts.footer);

    pages.text("Progress report", font_of(TITLE_POINTS, true));
    QString client = latin1(course.clientid);
    if (!texts.client_name.isEmpty())
        client += "   " + texts.client_name;
    pages.text("Client: " + client, font_of(SENTENCE_POINTS, true));
    pages.text(dates_text(progress), font_of(BODY_POINTS));
    pages.text(threshold_text(course), font_of(BODY_POINTS));
    pages.skip(GAP);
    draw_sentence(pages, painter, latin1(progress.sentence));
    if (progress.slope)
        pages.text(method_text(*progress.slope), font_of(SMALL_POINTS), FAINT_COLOUR);
    pages.skip(GAP);

    // The chart painter measures its texts as on the screen: a font sized in pixels measures the
    // same there and on the page.
    QFont chart_font;
    chart_font.setPixelSize(CHART_FONT_PIXELS);
    chart_font.setStyleStrategy(QFont::PreferNoShaping);
    painter.setFont(chart_font);
    paint(painter, tbr_chart(course), pages.take(TBR_CHART_HEIGHT));
    painter.setFont(chart_font);
    paint(painter, amplitude_chart(course), pages.take(AMPLITUDE_CHART_HEIGHT));

    if (!progress.sessions.empty())
        draw_table(pages, painter, progress);
    draw_left_out(pages, progress);
    pages.finish();
}

} // namespace

QByteArray progress_pdf(const trend::Course& course, const PageTexts& texts) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(RESOLUTION);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(MARGIN_MM, MARGIN_MM, MARGIN_MM, MARGIN_MM),
                                         QPageLayout::Millimeter));
        writer.setTitle("Progress report " + latin1(course.clientid));
        writer.setCreator(texts.footer);
        draw_report(writer, course, texts);
    }
    return bytes;
}

} // namespace gui
