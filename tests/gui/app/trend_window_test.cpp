// The trend chart as the result dialog opens it, over a course averaged by the engine.
#include "app/saveit.hpp"
#include "gui/app/mainwindow.hpp"
#include "gui/app/result_dialog.hpp"
#include "gui/app/trend_window.hpp"
#include "modal.hpp"
#include "synth/rawbuilder.hpp"
#include "synth/sumbuilder.hpp"
#include "tempfolder.hpp"
#include "trend/progress.hpp"
#ifndef _WIN32
#include "pdf_tools.hpp"
#endif

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

using testsupport::button;
using testsupport::button_texts;
using testsupport::when_shown;

namespace fs = std::filesystem;

namespace {

using Frames = std::vector<std::int16_t>;

const QString TREND = "Trend chart";
const QString SAVE_PICTURE = "Save picture (to export folder)";
const QString SAVE_REPORT = "Save report (PDF)";

#ifdef _WIN32
const int NOT_A_FOLDER = ENOENT; // Windows finds no such path, it does not say "not a folder"
#else
const int NOT_A_FOLDER = ENOTDIR;
#endif

// One session of 40 seconds with constant theta and beta, raw over the threshold (60) in the
// frames [artifact_from, artifact_to), dated `day` days after 2026-09-07 at `time` seconds.
void write_session(const fs::path& folder, const std::string& name, std::uint32_t day,
                   std::uint32_t time, std::int16_t theta, std::int16_t beta,
                   const std::vector<std::pair<int, int>>& periods, std::size_t artifact_from = 0,
                   std::size_t artifact_to = 0) {
    const std::size_t frames = 40 * 256;
    Frames raw(frames, 1000);
    for (std::size_t f = artifact_from; f < artifact_to; ++f)
        raw[f] = 9000;
    synth::RawContent content;
    content.datecode = 739866 + day;
    content.timecode = time;
    content.streams = {raw, Frames(frames, 500), Frames(frames, theta), Frames(frames, beta)};
    testsupport::write_file(folder / (name + ".RAW"), synth::build_raw(content).bytes);

    synth::sum::Header header;
    header.datecode = 739866 + day;
    header.timecode = time;
    synth::sum::SumBuilder sum(header);
    sum.add(summary::SUM_THRESH, 0, synth::sum::thresh_payload({6000, 6100, 6200, 6300, 6400}));
    sum.add(summary::SUM_DATA, 0,
            synth::sum::data_payload(synth::sum::Records(40, std::vector<std::int16_t>(5, 1000))));
    for (const auto& [start, length] : periods) {
        synth::sum::Period period;
        period.delta_time = static_cast<std::uint16_t>(length);
        period.streams.resize(5);
        sum.add(summary::SUM_PERIOD, start, synth::sum::period_payload(118, period));
    }
    testsupport::write_file(folder / (name + ".SUM"), sum.bytes());
}

const gui::Series* series_of(const gui::Chart& chart, const QString& name) {
    for (const gui::Series& series : chart.series)
        if (series.name == name)
            return &series;
    ADD_FAILURE() << "no series " << name.toStdString();
    return nullptr;
}

QList<QPointF> points_of(const gui::Chart& chart, const QString& name) {
    const gui::Series* series = series_of(chart, name);
    return series ? series->points : QList<QPointF>();
}

// The mouse moved over a chart, as the window system tells the chart's widget. (Offscreen,
// QTest's moves go to whichever window lies first under the point, not always this one.)
void move_mouse(gui::ChartView* view, const QPoint& to) {
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
}

class TrendChart : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder.path() / "export");
        // Listed out of date order: S3 was first, S1 second (two periods), S2 last. S3's second
        // second (frames 256 to 511) is artifacts, with 64 held-off frames after them.
        write_session(folder.path() / "TBR", "S1", 7, 36000, 800, 400, {{1, 3}, {10, 4}});
        write_session(folder.path() / "TBR", "S2", 14, 36000, 700, 400, {{2, 3}});
        write_session(folder.path() / "TBR", "S3", 0, 50400, 900, 400, {{1, 3}}, 256, 512);
        std::vector<std::string> paths;
        for (const std::string name : {"S1", "S2", "S3", "missing"})
            paths.push_back(folder / ("TBR/" + name + ".RAW"));
        std::ostringstream diag;
        files = averaging::do_lst(paths, 0, diag);
        // The client's name as the suite stores it, in Latin-1.
        result = app::ClientReport{
            "alex", 0, {averaging::report_lines(files), files}, "Zo\xEB \xD8rsted", ""};
    }

    // Shows the result dialog and runs `act` on its open trend window.
    void with_trend_window(const std::function<void(QDialog&, gui::TrendWindow&)>& act) {
        when_shown<QDialog>([&](QDialog& dialog) {
            button(dialog, TREND)->click();
            auto* window = dialog.findChild<gui::TrendWindow*>();
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            act(dialog, *window);
            button(dialog, "OK")->click();
        });
        const auto save = [this](const std::string& kind, const std::string& bytes) {
            return app::save_numbered(export_folder(), "alex", kind, bytes);
        };
        const auto act_on = [](const std::string&) { return std::optional<std::string>(); };
        EXPECT_EQ(gui::ResultDialog(&root, result, suite::FIXFONT, act_on, save), "OK");
    }
    std::string export_folder() const { return folder / "export"; }

    // Presses `save` with the export folder made a file, so that nothing can be written there;
    // the text of the message that shows.
    std::string told_on_failed_save(gui::TrendWindow& window, const QString& save) {
        fs::remove_all(export_folder());
        testsupport::write_file(export_folder(), "");
        QString told;
        when_shown<QMessageBox>([&](QMessageBox& box) {
            told = box.text();
            box.accept();
        });
        button(window, save)->click();
        return told.toStdString();
    }

    testsupport::TempFolder folder;
    gui::MainWindow root;
    std::vector<averaging::FileReport> files;
    app::ClientReport result;
};

TEST_F(TrendChart, SeriesHoldTheEnginesFiguresInDateOrder) {
    const auto& s1 = files[0].periods;
    const auto& s2 = files[1].periods;
    const auto& s3 = files[2].periods;
    ASSERT_EQ(s1.size(), 2u);
    ASSERT_EQ(s3[0].artifacts, 256);
    with_trend_window([&](QDialog&, gui::TrendWindow& window) {
        const gui::Chart& tbr = window.tbr_chart();
        EXPECT_EQ(
            points_of(tbr, "TBR per period"),
            (QList<QPointF>{{0, s3[0].TBR}, {0.7, s1[0].TBR}, {1.3, s1[1].TBR}, {2, s2[0].TBR}}));
        const double mean1 = (s1[0].TBR + s1[1].TBR) / 2;
        EXPECT_EQ(points_of(tbr, "Session mean"),
                  (QList<QPointF>{{0, s3[0].TBR}, {1, mean1}, {2, s2[0].TBR}}));
        // Three means at x 0, 1, 2: the least-squares slope is half the rise from first to last.
        const double slope = (s2[0].TBR - s3[0].TBR) / 2;
        // With three sessions the interval has one degree of freedom: t = 12.706.
        const double residual = mean1 - (s3[0].TBR + s2[0].TBR) / 2;
        const double half = 12.7062047 * std::sqrt(residual * residual * 2 / 3 / 2);
        char label[128];
        std::snprintf(label, sizeof label, "TBR %+.2f per session (95%% interval %+.2f to %+.2f)",
                      slope, slope - half, slope + half);
        const auto fit = points_of(tbr, label);
        ASSERT_EQ(fit.size(), 2u);
        EXPECT_NEAR(fit[1].y() - fit[0].y(), 2 * slope, 1e-12);
        EXPECT_NEAR(fit[0].y(), (s3[0].TBR + mean1 + s2[0].TBR) / 3 - slope, 1e-12);

        const gui::Chart& amplitudes = window.amplitude_chart();
        EXPECT_EQ(points_of(amplitudes, "T (theta)"),
                  (QList<QPointF>{{0, s3[0].T}, {0.7, s1[0].T}, {1.3, s1[1].T}, {2, s2[0].T}}));
        EXPECT_EQ(points_of(amplitudes, "B (beta)")[3], QPointF(2, s2[0].B));
        // Each bar rises to artifact frames / frames of its period, in percent.
        const auto bars = points_of(amplitudes, "Artifact share");
        ASSERT_EQ(bars.size(), 16u);
        EXPECT_DOUBLE_EQ(bars[1].y(), 100.0 * 256 / s3[0].samp);
        EXPECT_DOUBLE_EQ(bars[5].y(), 0.0);

        const std::string title = "alex   2026-09-07 to 2026-09-21   Session thresholds";
        bool titled = false;
        for (auto* label : window.findChildren<QLabel*>())
            titled |= label->text().toStdString() == title;
        EXPECT_TRUE(titled);
        auto* left_out = window.findChild<QPlainTextEdit*>();
        ASSERT_NE(left_out, nullptr);
        EXPECT_EQ(left_out->toPlainText(), "missing.RAW  ****cannot open");
    });
}

TEST_F(TrendChart, HoveringAPointShowsItsPeriod) {
    with_trend_window([&](QDialog&, gui::TrendWindow& window) {
        const auto& p = files[0].periods[1]; // S1's second period, the third point by date
        char figures[64];
        std::snprintf(figures, sizeof figures, "T 8.0   B 4.0   TBR %.2f\n", p.TBR);
        const std::string expected = "2026-09-14 10:00   S1.RAW   period 2\n" +
                                     std::string(figures) + "artifacts 0.0% (0 of " +
                                     std::to_string(p.samp) + " frames)";
        const auto views = window.findChildren<gui::ChartView*>();
        ASSERT_EQ(views.size(), 2);
        // The TBR point in the upper chart, and the beta point of the same period in the lower.
        for (auto [view, name, y] : {std::tuple{views[0], "TBR per period", p.TBR},
                                     std::tuple{views[1], "B (beta)", p.B}}) {
            const QPoint place = view->position(QPointF(1.3, y), gui::Side::left).toPoint();
            move_mouse(view, place + QPoint(3, -2));
            EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000)) << name;
            // The tool-tip event of a mouse at rest must not take the text away.
            QHelpEvent rest(QEvent::ToolTip, place, view->mapToGlobal(place));
            QApplication::sendEvent(view, &rest);
            QTest::qWait(500);
            EXPECT_TRUE(QToolTip::isVisible()) << name;
            EXPECT_EQ(QToolTip::text().toStdString(), expected) << name;
            // Away from every point the text goes.
            move_mouse(view, QPoint(2, 2));
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << name;
        }
    });
}

// The report window, the saved report, the chart's sentence, legend, ticks and tips and the
// progress report's figures write numbers as tamrel-avg does, with the point: also in the run
// under a decimal-comma locale (app_gui_test/de_DE).
TEST_F(TrendChart, FiguresHaveThePointInEveryLocale) {
    const std::regex comma_figure("[0-9],[0-9]");
    // S1's first period: 513 frames of constant theta 8, beta 4 and raw 10.
    const std::string period_line = "   1 T=   8.0  B=   4.0   TBR= 4.00    Raw= 10.0 sd= 0.0 "
                                    "TotalT=  8.0 TotalB=  4.0 TotalTBR= 4.00 "
                                    "(tcnt=513,bcnt=513,samp=513)";
    std::string report_window, trend_texts;
    with_trend_window([&](QDialog& dialog, gui::TrendWindow& window) {
        for (auto* label : dialog.findChildren<QLabel*>())
            if (label->window() == &dialog)
                report_window += label->text().toStdString();
        for (auto* label : window.findChildren<QLabel*>())
            trend_texts += label->text().toStdString() + "\n";
        for (const gui::Chart* chart : {&window.tbr_chart(), &window.amplitude_chart()}) {
            for (const gui::Axis* axis : {&chart->x, &chart->left})
                for (const gui::Tick& tick : axis->ticks)
                    trend_texts += tick.label.toStdString() + "\n";
            for (const gui::Series& series : chart->series)
                trend_texts += (series.name + "\n" + series.tips.join("\n")).toStdString() + "\n";
        }
        button(window, SAVE_REPORT)->click();
    });
    EXPECT_NE(report_window.find(period_line), std::string::npos) << report_window;
    EXPECT_NE(trend_texts.find("TBR -1.00 per session (95% interval -"), std::string::npos)
        << trend_texts;
    EXPECT_NE(trend_texts.find("T 8.0   B 4.0   TBR 4.00"), std::string::npos) << trend_texts;
    EXPECT_FALSE(std::regex_search(trend_texts, comma_figure)) << trend_texts;

    suite::FolderSettings settings;
    settings.EXPORTPATH = export_folder();
    const app::SaveResult saved = app::saveit("alex", result.report.lines, settings, 0);
    const auto report_file = testsupport::read_file(saved.path);
    ASSERT_TRUE(report_file) << saved.path;
    EXPECT_NE(report_file->find(period_line), std::string::npos) << *report_file;
#ifndef _WIN32
    const std::string pdf = testsupport::pdf_text(export_folder() + "/alex_00_progress.pdf");
    EXPECT_NE(pdf.find(" 2 2026-09-14 10:00 2 8.0 4.0 4.00 0.0% "), std::string::npos) << pdf;
    EXPECT_FALSE(std::regex_search(pdf, comma_figure)) << pdf;
#endif
}

TEST_F(TrendChart, PicturesAreNumberedWideAndAFailureIsTold) {
    with_trend_window([&](QDialog& dialog, gui::TrendWindow& window) {
        button(window, SAVE_PICTURE)->click();
        button(window, SAVE_PICTURE)->click();
        const QImage first(QString::fromStdString(export_folder() + "/alex_00_trend.png"));
        EXPECT_GE(first.width(), gui::PICTURE_WIDTH);
        EXPECT_FALSE(
            QImage(QString::fromStdString(export_folder() + "/alex_01_trend.png")).isNull());
        bool told_where = false;
        for (auto* label : window.findChildren<QLabel*>())
            told_where |=
                label->text().toStdString() == "Saved as " + export_folder() + "/alex_01_trend.png";
        EXPECT_TRUE(told_where);

        EXPECT_EQ(told_on_failed_save(window, SAVE_PICTURE),
                  "The picture could not be saved as " + export_folder() + "/alex_00_trend.png:\n" +
                      std::strerror(NOT_A_FOLDER));
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_EQ(fs::file_size(export_folder()), 0u);
}

// The progress report goes the pictures' way: numbered, never over another file, a failure told.
TEST_F(TrendChart, ProgressReportsAreNumberedSearchableAndAFailureIsTold) {
    with_trend_window([&](QDialog& dialog, gui::TrendWindow& window) {
        button(window, SAVE_REPORT)->click();
        button(window, SAVE_REPORT)->click();
        const std::string first = export_folder() + "/alex_00_progress.pdf";
        const auto bytes = testsupport::read_file(first);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->substr(0, 5), "%PDF-");
        EXPECT_TRUE(fs::exists(export_folder() + "/alex_01_progress.pdf"));
        bool told_where = false;
        for (auto* label : window.findChildren<QLabel*>())
            told_where |= label->text().toStdString() ==
                          "Saved as " + export_folder() + "/alex_01_progress.pdf";
        EXPECT_TRUE(told_where);
#ifndef _WIN32
        // What a reader finds: the client's id and name, every session's date, the sentence the
        // window shows, the program in the footer; and page one renders.
        const std::string text = testsupport::pdf_text(first);
        EXPECT_NE(text.find("Client: alex Zo\xC3\xAB \xC3\x98rsted"), std::string::npos) << text;
        for (const auto& file : files)
            if (!file.datestring.empty()) {
                EXPECT_NE(text.find(file.datestring), std::string::npos) << file.datestring;
            }
        const trend::Progress progress =
            trend::progress_of(trend::course_of(files, 0, result.clientid));
        EXPECT_NE(text.find(progress.sentence), std::string::npos) << text;
        EXPECT_NE(text.find("Recompute averages 1."), std::string::npos) << text;
        EXPECT_NE(text.find("missing.RAW ****cannot open"), std::string::npos) << text;
        EXPECT_TRUE(testsupport::render_first_page(first, folder / "page"));
        EXPECT_FALSE(QImage(QString::fromStdString(folder / "page.png")).isNull());
#endif

        EXPECT_EQ(told_on_failed_save(window, SAVE_REPORT),
                  "The report could not be saved as " + export_folder() +
                      "/alex_00_progress.pdf:\n" + std::strerror(NOT_A_FOLDER));
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(dialog.isVisible());
    });
}

TEST_F(TrendChart, ThePictureShowsTheWindowsDrawing) {
    with_trend_window([&](QDialog&, gui::TrendWindow& window) {
        const QImage picture = window.picture();
        auto* view = window.findChildren<gui::ChartView*>().at(0);
        QWidget* area = view->parentWidget();
        const double scale = static_cast<double>(picture.width()) / area->width();
        ASSERT_GT(scale, 1.0);
        // S1's second period, where the window draws it, scaled up to the picture's width.
        const double tbr = files[0].periods[1].TBR;
        const QPointF place =
            view->mapTo(area, view->position(QPointF(1.3, tbr), gui::Side::left)) * scale;
        const gui::Series* periods = series_of(window.tbr_chart(), "TBR per period");
        ASSERT_NE(periods, nullptr);
        EXPECT_EQ(picture.pixelColor(place.toPoint()), periods->colour);
    });
}

TEST_F(TrendChart, FitsTheScreenResizesAndClosesAlone) {
    with_trend_window([&](QDialog& dialog, gui::TrendWindow& window) {
        EXPECT_LE(window.frameGeometry().width(), 1024);
        EXPECT_LE(window.frameGeometry().height(), 768);
        EXPECT_LE(window.minimumSizeHint().width(), 1024);
        EXPECT_LE(window.minimumSizeHint().height(), 768 - 48);
        auto* view = window.findChildren<gui::ChartView*>().at(0);
        const QSize before = view->size();
        window.resize(window.width() - 100, window.height() - 100);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->size().width() < before.width(); }));
        EXPECT_LT(view->size().height(), before.height());

        QPointer<gui::TrendWindow> closing(&window);
        button(window, "Close")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
        EXPECT_TRUE(dialog.isVisible());
        // Opened again, on a fresh window.
        button(dialog, TREND)->click();
        EXPECT_NE(dialog.findChild<gui::TrendWindow*>(), nullptr);
    });
}

TEST_F(TrendChart, ButtonOnlyWithAnAveragedPeriod) {
    struct Case {
        std::vector<std::size_t> files; // of the course's files
        bool button;
    };
    for (const Case& c : {Case{{3}, false}, Case{{3, 2}, true}}) {
        std::vector<averaging::FileReport> chosen;
        for (std::size_t i : c.files)
            chosen.push_back(files[i]);
        result = app::ClientReport{"alex", 45, {averaging::report_lines(chosen), chosen}, "", ""};
        when_shown<QDialog>([&](QDialog& dialog) {
            EXPECT_EQ(button_texts(dialog).contains(TREND), c.button);
            button(dialog, "OK")->click();
        });
        const auto act_on = [](const std::string&) { return std::optional<std::string>(); };
        const auto save = [](const std::string&, const std::string&) { return app::SaveResult{}; };
        EXPECT_EQ(gui::ResultDialog(&root, result, suite::FIXFONT, act_on, save), "OK");
    }
}

} // namespace
