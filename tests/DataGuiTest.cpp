// The window's data commands: Save Data As…, Copy Data and Measurements…
// with their shortcuts, the file names, a failed save, the measurements
// window following the runs; and Save Picture As… as SVG and PDF.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/Commands.h"
#include "app/DataExport.h"
#include "app/OutputFormats.h"
#include "app/ReportFigure.h"
#include "app/qt/FigureExport.h"
#include "app/qt/MainWindow.h"
#include "app/qt/TheoryWindow.h"
#include "common/Application.h"
#include "common/NumberFormat.h"
#include "common/PlotGeometry.h"
#include "common/RunLoop.h"
#include "support/QtWait.h"
#include "support/RunCounter.h"
#include "support/TempDir.h"
#include "frequency/SweepRecord.h"
#include "timeplot/KeptRuns.h"
#include "timeplot/RunRecord.h"

namespace {

class DataCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program = std::make_unique<TProgram>();
        Program->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Program->Window));
        Application->OnIdle = CountingIdle;
        Runs = 0;
        ASSERT_TRUE(WaitFor([] { return Runs >= 2; })) << "the time plot runs";
    }
    void TearDown() override
    {
        Data().OnModal = nullptr;
        Program->Window.PictureCommands().OnModal = nullptr;
        UseDecimalSeparatorOf(QLocale::c());
        Program.reset();
    }
    TDataCommands& Data() { return Program->Window.DataCommands(); }
    // The command's shortcut from the table, pressed on the window.
    void Press(const char* id)
    {
        const QKeySequence keys(QString::fromUtf8(FindCommand(id)->Shortcut), QKeySequence::PortableText);
        ASSERT_FALSE(keys.isEmpty()) << id;
        QTest::keyClick(&Program->Window, keys[0].key(), keys[0].keyboardModifiers());
    }
    // Answers the next file dialog with the path; notes the offered name and
    // any message box's text.
    void Answer(std::function<void(QWidget*)>& hook, const QString& path)
    {
        hook = [this, path](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                Message = box->text();
                QTimer::singleShot(0, box, [box] { box->accept(); });
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            Offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            QTimer::singleShot(0, dialog, [dialog, path] {
                QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            });
        };
    }
    bool Reactivate()
    {
        Program->Window.activateWindow();
        return QTest::qWaitForWindowActive(&Program->Window);
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<TProgram> Program;
    QString Offered, Message;
};

TEST_F(DataCommands, SaveDataWritesTheTableOfWhatIsShown)
{
    TTempDir dir;
    const QString path = QString::fromStdString(dir.File("run.csv"));
    Answer(Data().OnModal, path);
    Press("save-data");
    EXPECT_EQ(Offered, "quorvel4-time-plot.csv");
    const QByteArray saved = Read(path);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(saved.startsWith("time (s),Target (px),MassPosition (px)"));
    // The run loop was held while the dialog was open: the table is the
    // last run's, which is still the one kept.
    EXPECT_EQ(saved.toStdString(), CurrentDataCsv());
    ASSERT_TRUE(Reactivate());

    // After a sweep: the sweep's points under the chart's name.
    QTest::mouseClick(Program->Window.ControlWidget(Program->Form.TargetPos), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return DisplayMode == 3; }));
    const QString sweep = QString::fromStdString(dir.File("sweep.csv"));
    Answer(Data().OnModal, sweep);
    Press("save-data");
    EXPECT_EQ(Offered, "quorvel4-target-to-position.csv");
    EXPECT_TRUE(Read(sweep).startsWith("signal path,chart,"));
    EXPECT_EQ(Read(sweep).count('\n'), 40);
}

TEST_F(DataCommands, AFailedSaveSaysWhyAndLeavesNothing)
{
    TTempDir dir;
    const QString path = QString::fromStdString(dir.File("gone/run.csv"));
    Answer(Data().OnModal, path);
    Press("save-data");
    EXPECT_TRUE(Message.startsWith("The data could not be saved as " + path + ": ")) << Message.toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    ASSERT_TRUE(Reactivate());
    const int runs = Runs;
    EXPECT_TRUE(WaitFor([&] { return Runs >= runs + 2; })) << "the program goes on";
}

// The clipboard's table has the locale's separator, so that a spreadsheet set
// to that language reads numbers.
TEST_F(DataCommands, CopyDataUsesTheLocaleSeparator)
{
    const struct {
        QLocale Locale;
        const char* Separator; // UTF-8
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), ","},
        {QLocale(QLocale::Arabic, QLocale::Egypt), "\xD9\xAB"}, // U+066B ARABIC DECIMAL SEPARATOR
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale.name().toStdString());
        UseDecimalSeparatorOf(c.Locale);
        ASSERT_EQ(DecimalSeparator, c.Separator);
        Press("copy-data");
        const QString text = QGuiApplication::clipboard()->text();
        const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(TimePlotRecord.Samples.size()) + 1);
        EXPECT_TRUE(lines[0].startsWith("time (s)\tTarget (px)\t"));
        EXPECT_TRUE(lines[2].startsWith(QString::fromUtf8("0") + QString::fromUtf8(c.Separator) + "005\t"))
            << lines[2].toStdString();
        const QStringList cells = lines[2].split('\t');
        for (int i = 0; i < 14; ++i) { // the numbers, in ASCII digits; the notes are words
            EXPECT_FALSE(cells[i].contains('.')) << cells[i].toStdString();
            for (QChar ch : cells[i])
                EXPECT_TRUE(ch.unicode() < 128 || ch == QString::fromUtf8(c.Separator)[0]) << cells[i].toStdString();
        }
        EXPECT_EQ(text.toStdString(), CurrentDataTsv(c.Separator));
    }
}

// A window of its own that follows the runs and shows the sweep's table.
TEST_F(DataCommands, TheMeasurementsWindowFollowsTheRuns)
{
    Press("measurements");
    QWidget* window = Data().MeasurementsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow()) << "not part of the main window's picture";
    EXPECT_TRUE(WaitFor([&] { return window->isVisible(); }));
    EXPECT_EQ(window->accessibleName(), "Measurements");
    auto* text = window->findChild<QPlainTextEdit*>("MeasurementsText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains(QString::fromUtf8("rise time 10\u201390 %:")));

    // A slider moved: the next run's measurements.
    Program->Form.Gain3.UserChange(100);
    Program->Form.Gain2.UserChange(1);
    Program->Form.Mass.UserChange(5);
    EXPECT_TRUE(WaitFor([&] {
        return text->toPlainText().toStdString() == CurrentMeasurementsText() &&
               text->toPlainText().contains("overshoot: 23.");
    })) << text->toPlainText().toStdString();

    QTest::mouseClick(Program->Window.ControlWidget(Program->Form.ErrForce), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return text->toPlainText().startsWith("ERROR TO FORCE"); }))
        << text->toPlainText().toStdString();
    EXPECT_TRUE(text->toPlainText().contains("DBL INTEGRAL"));
}

// The measurements window shows the run's parameters, the force carried in
// and the model beside each measure, its numbers with the locale's decimal
// separator, as Copy Data has them.
TEST_F(DataCommands, TheMeasurementsWindowUsesTheLocaleSeparator)
{
    UseDecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany));
    Program->Form.Gain3.UserChange(15);
    Press("measurements");
    auto* text = Data().MeasurementsWindow()->findChild<QPlainTextEdit*>("MeasurementsText");
    ASSERT_NE(text, nullptr);
    const int runs = Runs;
    EXPECT_TRUE(WaitFor([&] { return Runs >= runs + 1 && text->toPlainText().toStdString() == CurrentMeasurementsText(); }));
    const QString shown = text->toPlainText();
    for (const char* line : {"position gain: 1,5\n", "velocity gain: 75\n", "mass: 0,2 (load 0 and the base mass)\n",
                             "spring rate: 0\n", "damping rate: 0\n", "step height: 120 px\n",
                             "force carried into the run: ", "step response, controller on\n"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line << "\n" << shown.toStdString();
    EXPECT_TRUE(shown.contains(QRegularExpression(QString::fromUtf8("\nrise time 10\u201390 %: [^\n]* "
                                                                    "\\(model [0-9]+,[0-9]{3} s\\)\n"))))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QRegularExpression("[0-9]\\.[0-9]"))) << shown.toStdString();

    // The sweep's table in the same separator, measured and model alike.
    QTest::mouseClick(Program->Window.ControlWidget(Program->Form.TargetPos), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] {
        return DisplayMode == 3 && text->toPlainText().toStdString() == CurrentMeasurementsText();
    }));
    const QString table = text->toPlainText();
    EXPECT_TRUE(table.contains("position gain 1,5")) << table.toStdString();
    EXPECT_TRUE(table.contains(QRegularExpression("\n +0,1 +0,3103 +0,3103 +-10,16 +-10,16 +1,2 +1,2\n")))
        << table.toStdString();
    for (const QString& line : table.split('\n')) {
        if (line.contains("note:"))
            continue;
        EXPECT_FALSE(line.contains(QRegularExpression("[0-9]\\.[0-9]"))) << line.toStdString();
    }
}

// Renders the figure with the given tool into a PNG; a null image when the
// tool is missing (a skip, a failure with CI=true).
QImage Render(const QStringList& command, const QString& png)
{
    if (QStandardPaths::findExecutable(command[0]).isEmpty()) {
        const bool ci = qgetenv("CI") == "true";
        if (ci)
            ADD_FAILURE() << command[0].toStdString() << " is missing (Debian: librsvg2-bin, poppler-utils)";
        else
            std::printf("skipping the rendering: %s is missing\n", qPrintable(command[0]));
        return {};
    }
    QProcess p;
    p.start(command[0], command.mid(1));
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << command.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The plot area's pixels of a rendered figure against the window's, outside
// the text boxes (which the toolkit and the renderer draw each with its own
// glyphs): the pixels that differ, and those with no pixel of their colour
// within 1 px in the other picture.
std::pair<int, int> PlotAreaDifferences(const QImage& shown, const QImage& rendered, const TFigureCanvas& figure,
                                        int& ink)
{
    std::vector<QRect> boxes;
    for (const TFigureOp& op : figure.Ops())
        if (op.Kind == TFigureOp::TKind::Text) {
            const TTextBox b = WindowTextBox(op.Text, op.FontInPoints, op.Size);
            boxes.push_back(QRect(op.A - 1, op.B - 1, b.Width + 3, b.Height + 3));
        }
    auto inBox = [&](int x, int y) {
        for (const QRect& r : boxes)
            if (r.contains(x, y))
                return true;
        return false;
    };
    auto near = [](const QImage& img, int x, int y, QRgb c) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.valid(x + dx, y + dy) && img.pixel(x + dx, y + dy) == c)
                    return true;
        return false;
    };
    int differ = 0, far = 0;
    ink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = PlotLeft; x < shown.width(); ++x) {
            if (inBox(x, y))
                continue;
            const QRgb a = shown.pixel(x, y), b = rendered.pixel(x, y);
            ink += a != qRgb(255, 255, 255);
            if (a == b)
                continue;
            ++differ;
            far += !(near(rendered, x, y, a) && near(shown, x, y, b));
        }
    return {differ, far};
}

// Every format of the output table is offered by its dialog (Save Picture As…
// for pictures and figures, Save Data As… for data, Save Report Figure As…
// for report figures) under its filter, in the table's order, and a name
// typed without a suffix under that filter is saved with the format's suffix
// and bytes.
TEST_F(DataCommands, EveryOutputFormatIsOfferedByItsDialogAndSavedWithItsSuffix)
{
    // How each format's files begin; a format added to the table needs its line.
    const std::map<std::string, QByteArray> starts = {
        {"png", "\x89PNG\r\n"}, {"svg", "<?xml"}, {"pdf", "%PDF-"}, {"csv", "time (s),"}};
    // The dialog of each kind: its command, and the filters of the table and
    // those it offered.
    struct TDialog {
        const char* Command;
        QStringList Filters, Offered;
    };
    std::map<int, TDialog> dialogs = {{OutputPicture, {"save-picture", {}, {}}},
                                      {OutputFigure, {"save-picture", {}, {}}},
                                      {OutputData, {"save-data", {}, {}}},
                                      {OutputReport, {"save-report-figure", {}, {}}},
                                      {OutputTheory, {"theory", {}, {}}}};
    TTempDir dir;
    for (const TOutputFormat& f : OutputFormats) {
        SCOPED_TRACE(f.Name);
        if (f.Kind == OutputSound)
            continue; // played by Play Response, saved by no dialog (nor offered: see below)
        SCOPED_TRACE(f.Option);
        ASSERT_EQ(starts.count(f.Suffix), 1u) << "how a " << f.Name << " file begins";
        ASSERT_EQ(dialogs.count(f.Kind), 1u) << "the dialog of a " << f.Name << " file";
        // Pictures and figures share their dialog.
        TDialog& d = dialogs[f.Kind == OutputFigure ? OutputPicture : f.Kind];
        const QString path = QString::fromStdString(dir.File(std::string("typed-") + f.Option + "-" + f.Suffix));
        QStringList offered;
        auto& hook = f.Kind == OutputTheory                           ? Program->Window.Theory().OnModal
                     : f.Kind == OutputData || f.Kind == OutputReport ? Data().OnModal
                                                                      : Program->Window.PictureCommands().OnModal;
        hook = [&, path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            offered = dialog->nameFilters();
            dialog->selectNameFilter(QString::fromUtf8(f.Filter));
            QTimer::singleShot(0, dialog, [dialog, path] {
                QLineEdit* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            });
        };
        Press(d.Command);
        // The theory figure is saved from the window that command opens.
        if (f.Kind == OutputTheory)
            QTest::mouseClick(Program->Window.Theory().Window()->findChild<QPushButton*>("TheorySaveFigure"),
                              Qt::LeftButton);
        hook = nullptr;
        d.Filters << QString::fromUtf8(f.Filter);
        d.Offered = offered;
        EXPECT_TRUE(offered.contains(QString::fromUtf8(f.Filter))) << offered.join("; ").toStdString();
        const QByteArray saved = Read(path + "." + QString::fromUtf8(f.Suffix));
        EXPECT_TRUE(saved.startsWith(starts.at(f.Suffix))) << saved.left(16).toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)) << "no file without the suffix";
        ASSERT_TRUE(Reactivate());
    }
    // Nothing offered beyond the table, in its order.
    for (const auto& [kind, d] : dialogs) {
        if (kind != OutputFigure) {
            EXPECT_EQ(d.Offered, d.Filters) << d.Command;
        }
    }
}

// Save Picture As… under an .svg or .pdf name writes the vector figure; at
// the program's own resolution it renders as the window shows the plot.
TEST_F(DataCommands, PicturesAreSavedAsSvgAndPdf)
{
    TTempDir dir;
    const QImage shown = Program->Window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const char* name : {"window.svg", "window.pdf"}) {
        const QString path = QString::fromStdString(dir.File(name));
        Answer(Program->Window.PictureCommands().OnModal, path);
        QTest::keyClick(&Program->Window, Qt::Key_S, Qt::ControlModifier);
        const QByteArray saved = Read(path);
        if (QString(name).endsWith("svg")) {
            EXPECT_TRUE(saved.startsWith("<?xml")) << name;
            EXPECT_TRUE(saved.contains("shape-rendering=\"crispEdges\""));
            EXPECT_TRUE(saved.contains("data:image/png;base64,")) << "the control panel as an image";
            EXPECT_TRUE(saved.contains(">ADJUST</text>")) << "text as text";
        } else {
            EXPECT_TRUE(saved.startsWith("%PDF-1.4")) << name;
            EXPECT_TRUE(saved.contains("/FontFile2")) << "the window's face embedded";
            EXPECT_TRUE(saved.contains("/Subtype /Image"));
        }
        ASSERT_TRUE(Reactivate());
        if (Program->Window.devicePixelRatioF() != 1)
            continue; // the figure is in the program's pixels
        const QString png = QString::fromStdString(dir.File("rendered.png"));
        const QImage rendered =
            QString(name).endsWith("svg")
                ? Render({"rsvg-convert", path, "-o", png}, png)
                : Render({"pdftoppm", "-aa", "no", "-aaVector", "no", "-r", "72", "-png", "-singlefile", path,
                          png.chopped(4)},
                         png);
        if (rendered.isNull())
            continue;
        ASSERT_EQ(rendered.size(), shown.size()) << name;
        int ink = 0;
        const auto [differ, far] = PlotAreaDifferences(shown, rendered, Program->Window.Figure(), ink);
        std::printf("%s: %d of %d ink pixels differ, %d by more than 1 px\n", name, differ, ink, far);
        EXPECT_GT(ink, 1000);
        EXPECT_LE(differ, ink / 200) << name;
        EXPECT_EQ(far, 0) << name;
    }
}

// What a tool prints for a file; empty (a skip, a failure with CI=true) when
// the tool is missing.
QString ToolOutput(const QStringList& command)
{
    if (QStandardPaths::findExecutable(command[0]).isEmpty()) {
        if (qgetenv("CI") == "true")
            ADD_FAILURE() << command[0].toStdString() << " is missing (Debian: poppler-utils)";
        else
            std::printf("skipping: %s is missing\n", qPrintable(command[0]));
        return {};
    }
    QProcess p;
    p.start(command[0], command.mid(1));
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << command.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF of the window after a sweep, with the control panel's image: its
// streams compressed (small enough for a report), its text in the window's
// face embedded as a subset, and read back as text.
TEST_F(DataCommands, ThePdfOfASweepIsSmallAndEmbedsTheWindowsFace)
{
    TTempDir dir;
    QTest::mouseClick(Program->Window.ControlWidget(Program->Form.TargetPos), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return DisplayMode == 3; }));
    const QString path = QString::fromStdString(dir.File("sweep.pdf"));
    Answer(Program->Window.PictureCommands().OnModal, path);
    QTest::keyClick(&Program->Window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return !Read(path).isEmpty(); }));
    ASSERT_TRUE(Reactivate());
    const QByteArray saved = Read(path);
    ASSERT_TRUE(saved.startsWith("%PDF-1.4"));
    EXPECT_TRUE(saved.contains("/Subtype /Image"));
    std::printf("the sweep's PDF with the panel: %lld bytes\n", static_cast<long long>(saved.size()));
    EXPECT_LE(saved.size(), 50 * 1024);
    const QString fonts = ToolOutput({"pdffonts", path});
    if (!fonts.isEmpty()) {
        // One font: a subset (ABCDEF+), embedded, with a Unicode map.
        const QStringList lines = fonts.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3) << fonts.toStdString();
        EXPECT_TRUE(QRegularExpression("^[A-Z]{6}\\+LiberationSansNarrow +CID TrueType +Identity-H +yes yes yes ")
                        .match(lines[2])
                        .hasMatch())
            << fonts.toStdString();
    }
    const QString text = ToolOutput({"pdftotext", path, "-"});
    if (!text.isEmpty()) {
        for (const char* word : {"TARGET TO POSITION", "ADJUST", "PROPORTIONAL", "Degrees vs Rad/Sec"})
            EXPECT_TRUE(text.contains(word)) << word << " in " << text.toStdString();
    }
}

// Save Report Figure As… (its key, from the table) saves the report figure
// of what is shown, from its record: the time plot's, then the sweep's, as
// SVG and as PDF, under the name of what is shown; the bytes the core makes
// of the record with the window's fonts, which render.
TEST_F(DataCommands, SaveReportFigureWritesTheFigureOfWhatIsShown)
{
    TTempDir dir;
    const struct {
        const char* Name;
        const char* Offered;
        const char* Text;
    } saves[] = {
        {"step.svg", "quorvel4-time-plot-report.svg", ">time (s)</text>"},
        {"step.pdf", "quorvel4-time-plot-report.svg", "time (s)"},
        {"sweep.svg", "quorvel4-error-to-position-report.svg", ">angular frequency (rad/s)</text>"},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.Name);
        if (QString(c.Name).startsWith("sweep") && !ShowingSweep()) {
            QTest::mouseClick(Program->Window.ControlWidget(Program->Form.ErrPos), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([] { return SweepRecord.Complete && !SweepPending(); }));
        }
        const QString path = QString::fromStdString(dir.File(c.Name));
        Answer(Data().OnModal, path);
        Press("save-report-figure");
        EXPECT_EQ(Offered, c.Offered);
        const QByteArray saved = Read(path);
        const int format = QString(c.Name).endsWith("svg") ? OutputReportSvg : OutputReportPdf;
        // The run loop was held while the dialog was open: the record is
        // still the one saved.
        EXPECT_EQ(saved.toStdString(), CurrentReportBytes(format, WindowTextBox));
        if (format == OutputReportSvg) {
            EXPECT_TRUE(saved.contains(c.Text)) << saved.left(200).toStdString();
            EXPECT_TRUE(saved.contains("<polyline"));
        } else {
            // The PDF's streams are compressed: its words read back.
            const QString text = ToolOutput({"pdftotext", path, "-"});
            if (!text.isEmpty()) {
                EXPECT_TRUE(text.contains(c.Text)) << text.toStdString();
            }
        }
        ASSERT_TRUE(Reactivate());
        const QString png = QString::fromStdString(dir.File("report.png"));
        const QImage rendered =
            format == OutputReportSvg
                ? Render({"rsvg-convert", path, "-o", png}, png)
                : Render({"pdftoppm", "-r", "72", "-png", "-singlefile", path, png.chopped(4)}, png);
        if (!rendered.isNull()) {
            EXPECT_EQ(rendered.size(), QSize(ReportWidth, ReportHeight));
        }
    }
}

} // namespace

namespace {

// Keep This Run, Remove Oldest Kept Run and Clear Kept Runs from their keys:
// the measurements compare the runs kept, the ninth keep lets the oldest go
// and says so in a box that does not hold the window, closed with Return.
TEST_F(DataCommands, KeptRunsFromTheKeysWithTheirNotice)
{
    Press("measurements");
    auto* text = Data().MeasurementsWindow()->findChild<QPlainTextEdit*>("MeasurementsText");
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(Reactivate()); // the window's keys are the window's
    Press("keep-run");
    ASSERT_TRUE(WaitFor([] { return KeptRuns.Runs.size() == 1; }));
    Program->Form.Gain3.UserChange(40);
    EXPECT_TRUE(WaitFor([&] {
        return text->toPlainText().contains(QString::fromUtf8("run 1 (dashed): position gain 1.5 \u2192 4; "));
    })) << text->toPlainText().toStdString();
    EXPECT_EQ(Program->Window.findChild<QMessageBox*>("KeptRunsNotice"), nullptr) << "a plain keep needs no box";
    for (int i = 2; i <= 8; ++i)
        Press("keep-run");
    ASSERT_TRUE(WaitFor([] { return KeptRuns.Runs.size() == 8; })) << KeptRuns.Runs.size();
    const double oldest = KeptRuns.Runs[0]->Record.Parameters.PosGain;
    Press("keep-run");
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        box = Program->Window.findChild<QMessageBox*>("KeptRunsNotice");
        return box && box->isVisible();
    }));
    EXPECT_TRUE(box->text().contains("was let go: at most 8 runs are kept.")) << box->text().toStdString();
    EXPECT_EQ(box->accessibleDescription(), box->text());
    EXPECT_NE(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(KeptRuns.Runs.size(), 8u);
    EXPECT_NE(KeptRuns.Runs[0]->Record.Parameters.PosGain, oldest);
    const int runs = Runs;
    EXPECT_TRUE(WaitFor([&] { return Runs >= runs + 2; })) << "the runs go on behind the box";
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !Program->Window.findChild<QMessageBox*>("KeptRunsNotice"); }));
    ASSERT_TRUE(Reactivate());
    Press("remove-kept-run");
    ASSERT_TRUE(WaitFor([] { return KeptRuns.Runs.size() == 7; }));
    Press("clear-kept-runs");
    ASSERT_TRUE(WaitFor([] { return KeptRuns.Runs.empty(); }));
    EXPECT_TRUE(WaitFor([&] { return !text->toPlainText().contains("kept runs against"); }));
}

} // namespace
