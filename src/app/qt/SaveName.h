#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

// The file a Save As dialog's answer names; suffixes: one for each of the
// dialog's name filters, the chosen filter's goes on. The dialog adds no suffix of its
// own (it would add it before anything could look at what was typed, and
// turn /dev/full into /dev/full.png): the suffix goes on here, to a name
// whose last part has no dot, as the dialog would add it, but never to a
// name that is a device, a FIFO or a socket already, which stays as typed
// for the writer to refuse. When the name leads to a file that exists, the
// user is asked before it is replaced (the dialog itself does not ask, as it
// would ask about the name without its suffix; onModal sees the question).
// Empty: the dialog was cancelled, or the user keeps the file.
QString ChosenSaveName(QFileDialog& dialog, const QStringList& suffixes, const QString& title, QWidget& parent,
                       const std::function<void(QWidget*)>& onModal);
