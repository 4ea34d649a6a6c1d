/*
 * Turns the two play commands into sound. An action leads to Give, which first asks whether there
 * is anything to play, then gets the module's entry point, ends the sound under way and starts a
 * new one from the time plot's record. The object returned by the module is owned here through
 * Output, and Stop lets it go, be it for a new command, at the sound's own end or on destruction.
 * A step that cannot go on ends in Tell's message box.
 */
#include "app/qt/SoundCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLibrary>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include "app/Commands.h"
#include "app/ResponseSound.h"
#include "app/qt/SoundOutput.h"
#include "app/qt/WindowCommands.h"

namespace {

// Indexed by TCommand, so the order must be that of the enum.
const char* const Ids[TSoundCommands::CommandCount] = {"play-response", "play-response-ticks"};

// Starts with a space because it follows a finished sentence in the failure messages.
const QString NoSound = QStringLiteral(" quorvel4-replay --wav FILE writes the same sound to a file.");

} // namespace

TSoundCommands::TSoundCommands(QWidget& window) : QObject(&window), Window(window)
{
    for (int c = 0; c < CommandCount; ++c) {
        QAction* action = CommandAction(window, Ids[c]);
        // The index is captured by value: the loop variable is gone when the action fires.
        connect(action, &QAction::triggered, this, [this, c] { Give(static_cast<TCommand>(c)); });
        Actions[c] = action;
    }
}

TSoundCommands::~TSoundCommands() { Stop(); }

void TSoundCommands::Tell(const QString& text, bool failure)
{
    Message = text;
    // One box: a new message replaces the one shown.
    if (auto* open = Window.findChild<QMessageBox*>("SoundNotPlayed", Qt::FindDirectChildrenOnly))
        open->close();
    auto* box = new QMessageBox(&Window);
    box->setObjectName("SoundNotPlayed");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(failure ? QMessageBox::Warning : QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Play Response"));
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    // open() returns at once, so the box lives on the heap and deletes itself when closed.
    box->open();
}

void TSoundCommands::Stop()
{
    // Output is cleared before the delete, so Playing() is already false and a nested Stop finds
    // nothing to delete while the destructor runs.
    ISoundOutput* const output = Output;
    Output = nullptr;
    delete output;
}

void* TSoundCommands::Module(QString& why)
{
#ifdef QUORVEL4_HAVE_SOUND
    // Only success is remembered; after a failure the next command searches again.
    if (Entry)
        return Entry;
    const QString name = QStringLiteral(QUORVEL4_SOUND_MODULE);
    QStringList folders;
    const QString chosen = qEnvironmentVariable("QUORVEL4_SOUND_MODULE_DIR");
    if (!chosen.isEmpty()) {
        folders << chosen;
    } else {
        const QString here = QCoreApplication::applicationDirPath();
        // The build tree's, then the installed one: the library folder's
        // quorvel4/ under the prefix the program's bin/ is in.
        folders << here << QDir::cleanPath(here + QLatin1String("/" QUORVEL4_SOUND_MODULE_FROM_BIN));
    }
    QString path;
    for (const QString& folder : folders) {
        if (QFileInfo(folder + QLatin1Char('/') + name).isFile()) {
            path = folder + QLatin1Char('/') + name;
            break;
        }
    }
    if (path.isEmpty()) {
        why = QStringLiteral("its sound output module %1 was not found (looked in %2).")
                      .arg(name, folders.join(QStringLiteral(", ")));
        return nullptr;
    }
    auto* library = new QLibrary(path, this);
    if (!library->load()) {
        why = QStringLiteral("its sound output module %1 could not be loaded (%2).").arg(path, library->errorString());
        // The object is deleted here so that repeated failed commands do not pile up children.
        delete library;
        return nullptr;
    }
    void* play = reinterpret_cast<void*>(library->resolve(QUORVEL4_SOUND_ENTRY));
    if (!play) {
        why = QStringLiteral("its sound output module %1 has no %2 (one of another version?).")
                      .arg(path, QStringLiteral(QUORVEL4_SOUND_ENTRY));
        // Left loaded: a module cannot always be unloaded safely.
        return nullptr;
    }
    Library = library;
    Entry = play;
    return Entry;
#else
    why = QStringLiteral("this build of Quorvel4 has no sound output (it was built without Qt Multimedia).");
    return nullptr;
#endif
}

void TSoundCommands::Ended(void* context, const char* failure)
{
    auto* self = static_cast<TSoundCommands*>(context);
    // Stop deletes the output whose callback is running, which ISoundOutput allows. It comes first
    // so that nothing counts as playing when the message appears.
    self->Stop();
    if (failure)
        self->Tell(QStringLiteral("The sound stopped: the sound output failed (%1).").arg(QString::fromUtf8(failure)),
                   true);
}

void TSoundCommands::Give(TCommand command)
{
    // Asked before Module, so a refused command loads nothing.
    const std::string refusal = SoundRefusal();
    if (!refusal.empty()) {
        Tell(QString::fromStdString(refusal), false);
        return;
    }
    const QString cannot = QStringLiteral("The response cannot be played: ");
    QString why;
    const auto play = reinterpret_cast<TSoundPlay>(Module(why));
    if (!play) {
        Tell(cannot + why + NoSound, true);
        return;
    }
    // The old sound goes only once the module is at hand; a failure above leaves it playing.
    Stop();
    TSoundOptions options;
    options.Ticks = command == PlayWithTicks;
    // The samples stay in this local; pcm only points at them, which is enough as the module
    // copies them.
    const TResponseSound sound = ResponseSound(TimePlotRecord, options);
    // The samples in the machine's byte order, as the module takes them.
    const TSoundPcm pcm{sound.Samples.data(), sound.Samples.size() * sizeof(sound.Samples[0]), SoundRate, 1};
    // Zeroed, so the text is empty rather than garbage if nothing is written to it.
    char error[512] = {};
    Output = play(&pcm, &TSoundCommands::Ended, this, error, sizeof error);
    if (!Output) {
        Tell(cannot + QString::fromUtf8(error) + QLatin1Char('.') + NoSound, true);
        return;
    }
    ++StartedCount;
    Message.clear();
}
