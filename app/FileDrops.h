#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class QDropEvent;
class QMimeData;
class frmMain;

// Files and text dropped on the main window. One local file on the first
// row's area (everything above the border halfway between the first checksum
// box and the second path box) is checksummed as Browse does with a chosen
// file; on the second row's area (from there down to the border halfway
// between the second checksum box and the clipboard box) as Compare does,
// once Compare is on. Two local files dropped anywhere go first to Browse,
// then to Compare. Text dropped on the clipboard box replaces its text as
// Paste does. Drops are always copies; anything else, and anything while a
// modal window holds the program, is refused, which the desktop shows as the
// forbidden cursor.
class FileDrops : public QObject {
    Q_OBJECT
public:
    enum class Target { Refused, FirstRow, SecondRow, BothRows, ClipboardText };

    // Watches the window and all its controls; the window owns the watcher.
    explicit FileDrops(frmMain& form);

    // What dropping data at pos (in the window's coordinates) would do.
    Target targetFor(const QMimeData* data, QPoint pos, Qt::DropActions offered) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Local paths of the dropped files, or none when the data is not one or
    // two local files that are not folders.
    static QStringList localFiles(const QMimeData* data);
    int firstRowBorder() const;
    int secondRowBorder() const;
    // Where the control of that name lies, in the window's coordinates.
    QRect inForm(const char* name) const;
    // Accepts or refuses the event; for a drop, runs what it does.
    void handle(QDropEvent* event, QPoint pos, bool dropNow);

    frmMain& form_;
};
