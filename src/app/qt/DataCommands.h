#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QPlainTextEdit;
class QWidget;
class TQtApplication;

// The numbers behind the plot: Save Data As… (a CSV file), Copy Data (the
// same table on the clipboard as tab-separated text with the locale's
// decimal separator) and Measurements… (a small window of its own with the
// time plot's step measurements, or the sweep's table, that follows every
// run), and Save Report Figure As… (the report figure of what is shown,
// app/ReportFigure.h, as SVG or PDF). Carried out between runs like the
// picture commands; one given while a sweep is pending waits for the
// finished sweep.
class TDataCommands : public QObject {
public:
    enum TCommand { SaveData, CopyData, Measurements, SaveReportFigure, CommandCount };

    TDataCommands(QWidget& window, TQtApplication& app);
    ~TDataCommands() override;

    void Give(TCommand command);
    QAction* Action(TCommand command) const { return Actions[command]; }
    // The measurements window, created by the first Measurements command.
    QWidget* MeasurementsWindow() const { return Window2; }
    // After every run: the measurements window follows what is shown.
    void Update();

    // For tests: every file dialog and message box before it opens.
    std::function<void(QWidget*)> OnModal;

private:
    void CarryOut(TCommand command);
    void Save(const std::string& table);
    void SaveReport();

    QWidget& Window;
    TQtApplication& App;
    QAction* Actions[CommandCount] = {};
    std::optional<TCommand> Waiting;
    QWidget* Window2 = nullptr; // the measurements window (a child of the main window)
    QPlainTextEdit* Text = nullptr;
    QString Folder;
};
